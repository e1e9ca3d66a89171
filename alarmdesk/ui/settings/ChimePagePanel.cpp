#include "alarmdesk/ui/settings/ChimePagePanel.h"

#include "shared/platform/ProgramFolders.h"
#include "shared/web/ServerAddresses.h"

namespace {
velmora::web::WebPanel::Options chimeOptions() {
    velmora::web::WebPanel::Options options;
    options.siteRoot =
        velmora::web::ServerAddresses(QString::fromLatin1(velmora::platform::kAlarmProgram))
            .siteRoot();
    return options;
}
}  // namespace

ChimePagePanel::ChimePagePanel(QWidget* parent) : WebPanel(chimeOptions(), parent) {
    setObjectName(QStringLiteral("ChimePagePanel"));
}

void ChimePagePanel::checkNavigation(const QString& reported, bool hasLoadOk) {
    QString address = reported;
    address.replace(QStringLiteral("%20"), QStringLiteral(" "));
    if (!m_strURL.isEmpty() && address.contains(m_strURL)) {
        if (hasLoadOk) {
            emit pageKept();
        } else {
            emit pageRefused();
        }
    } else if (!address.contains(u"about:blank")) {
        emit pageRefused();
    }
}
