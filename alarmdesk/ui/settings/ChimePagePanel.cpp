/*
 * Sets up a web panel with the alarm program's fallback page and site root, then reports the
 * outcome of each navigation check as one of two signals.
 */
#include "alarmdesk/ui/settings/ChimePagePanel.h"

#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/ServerAddresses.h"

namespace {
velmora::web::WebPanel::Options chimeOptions() {
    const QString program = QString::fromLatin1(velmora::platform::kAlarmProgram);
    velmora::web::WebPanel::Options options;
    options.fallbackPage = velmora::web::CADShowHDlg::fallbackAddress(program);
    options.siteRoot = velmora::web::ServerAddresses(program).siteRoot();
    return options;
}
}  // namespace

ChimePagePanel::ChimePagePanel(QWidget* parent) : WebPanel(chimeOptions(), parent) {
    setObjectName(QStringLiteral("ChimePagePanel"));
}

bool ChimePagePanel::showsBuiltInPage() const {
    return currentAddress().startsWith(u"qrc:");
}

void ChimePagePanel::checkNavigation(const QString& reported, bool hasLoadOk) {
    // The base check has to come first: the signal is chosen from the address that is current once
    // it has run.
    WebPanel::checkNavigation(reported, hasLoadOk);
    if (showsBuiltInPage()) {
        emit pageRefused();
    } else {
        emit pageKept();
    }
}
