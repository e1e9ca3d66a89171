/*
 * Sets WebPanel up as a search window of its own and ties its lifetime to the panel's
 * windowDestroyed signal, whichever way the window ends.
 */
#include "shared/web/CSerchHDlg.h"

#include <QCloseEvent>

#include "shared/platform/ProgramFolders.h"
#include "shared/web/ServerAddresses.h"

namespace velmora::web {

namespace {
WebPanel::Options searchOptions() {
    WebPanel::Options options;
    options.firstPage = QString::fromUtf16(CSerchHDlg::kWaitingPage);
    options.fallbackPage = QString::fromUtf16(CSerchHDlg::kFallbackPage);
    options.keptPages = {options.firstPage};
    options.keyFilter = WebPanel::KeyFilter::Popup;
    options.newWindows = WebPanel::NewWindows::OpenInBrowserAndClose;
    return options;
}
}  // namespace

CSerchHDlg::CSerchHDlg(QWidget* parent) : WebPanel(searchOptions(), parent) {
    // Qt::Window keeps it a separate window even when it has a parent.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("搜索"));
    resize(420, 300);
    m_strURL =
        ServerAddresses(QString::fromLatin1(platform::kAlarmProgram)).url(pages::kClockSearch);
    // Esc ends the popup as closing does.
    connect(this, &WebPanel::windowDestroyed, this, &QObject::deleteLater);
}

void CSerchHDlg::closeEvent(QCloseEvent* event) {
    WebPanel::closeEvent(event);
    // Follows the base class's handling whether or not that accepted the event.
    destroyWindow();
}

}  // namespace velmora::web
