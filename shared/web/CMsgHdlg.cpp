/*
 * Puts a WebPanel into a dialog without margins. The constructor only stores the address;
 * DoModal() creates the panel and then runs the dialog, in a modal loop or through the runner when
 * one is set.
 */
#include "shared/web/CMsgHdlg.h"

#include <QVBoxLayout>

#include "shared/controls/OwnedModal.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/ServerAddresses.h"
#include "shared/web/WebPanel.h"

namespace velmora::web {

namespace {
// One runner shared by all dialogs, made on first use.
CMsgHdlg::Runner& runner() {
    static CMsgHdlg::Runner r;
    return r;
}

WebPanel::Options messageOptions() {
    WebPanel::Options options;
    options.firstPage = QString::fromUtf16(CMsgHdlg::kLoadingPage);
    options.contextMenu = true;
    options.keyFilter = WebPanel::KeyFilter::None;
    return options;
}
}  // namespace

CMsgHdlg::CMsgHdlg(QWidget* parent)
    : QDialog(parent), m_panel(new WebPanel(messageOptions(), this)) {
    setWindowTitle(QStringLiteral("咨询留言"));
    resize(520, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    m_panel->m_strURL =
        ServerAddresses(QString::fromLatin1(platform::kAlarmProgram)).url(pages::kClockMessage);
}

int CMsgHdlg::DoModal() {
    // Comes before the branch, so a runner gets the panel in the same state as the modal loop
    // does.
    m_panel->Create(this);
    if (runner()) {
        show();
        const int result = runner()(*this);
        hide();
        return result;
    }
    return controls::execOwnedModal(*this);
}

void CMsgHdlg::setRunner(Runner r) {
    // An empty runner brings the modal loop back.
    runner() = std::move(r);
}

}  // namespace velmora::web
