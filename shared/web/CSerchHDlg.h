#pragma once

#include "shared/web/WebPanel.h"

namespace velmora::web {

// The alarm program's search popup: a top-most window showing the maker's
// search page (or a built-in search page when it does not load). A link opens
// in the browser and closes the popup. It deletes itself when closed, so its
// owner keeps it in a QPointer.
class CSerchHDlg final : public WebPanel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSerchHDlg)

public:
    explicit CSerchHDlg(QWidget* parent = nullptr);

    static constexpr auto kWaitingPage = u"qrc:/web/search-waiting.html";
    static constexpr auto kFallbackPage = u"qrc:/web/search-fallback.html";

protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace velmora::web
