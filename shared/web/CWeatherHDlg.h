#pragma once

#include <QTimer>

#include "shared/web/WebPanel.h"

namespace velmora::web {

// The weather strip of the alarm program's home tab: a built-in page, or the
// weather page named by the setting `weather_page` when one is configured,
// fetched again every hour. Links open nothing.
class CWeatherHDlg final : public WebPanel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWeatherHDlg)

public:
    static constexpr auto kLocalPage = u"qrc:/web/weather.html";
    static constexpr int kRefreshMs = 60 * 60 * 1000;

    explicit CWeatherHDlg(QWidget* parent = nullptr);

private:
    QTimer m_refresh;
};

}  // namespace velmora::web
