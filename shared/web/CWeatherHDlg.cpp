/*
 * Reads the configured address once, when the strip is built, and lets a repeating timer navigate
 * to it.
 */
#include "shared/web/CWeatherHDlg.h"

#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"

namespace velmora::web {

namespace {
WebPanel::Options weatherOptions() {
    WebPanel::Options options;
    options.firstPage = QString::fromUtf16(CWeatherHDlg::kLocalPage);
    options.contextMenu = true;
    options.newWindows = WebPanel::NewWindows::Cancel;
    return options;
}
}  // namespace

CWeatherHDlg::CWeatherHDlg(QWidget* parent) : WebPanel(weatherOptions(), parent) {
    const platform::IniFile profile(
        platform::userProfilePath(QString::fromLatin1(platform::kAlarmProgram)));
    m_strURL = profile.value(QStringLiteral("server"), QStringLiteral("weather_page"));
    m_refresh.setInterval(kRefreshMs);
    // The address is read at each tick, not captured; the first tick comes one interval after the
    // start.
    connect(&m_refresh, &QTimer::timeout, this, [this] { navigate(m_strURL); });
    // Without a configured address the timer stays stopped and never navigates.
    if (!m_strURL.isEmpty()) {
        m_refresh.start();
    }
}

}  // namespace velmora::web
