#pragma once

#include <QDialog>
#include <functional>

namespace velmora::web {

class WebPanel;

// The alarm program's message board: a modal dialog showing the maker's
// message page, with a "please wait" page while it loads.
class CMsgHdlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMsgHdlg)

public:
    static constexpr auto kLoadingPage = u"qrc:/web/message-loading.html";

    explicit CMsgHdlg(QWidget* parent = nullptr);

    WebPanel* panel() const { return m_panel; }

    // Runs the dialog modally. While a test runner is set it gets the dialog
    // (already showing and navigating) instead, and its result is returned.
    int DoModal();
    using Runner = std::function<int(CMsgHdlg&)>;
    static void setRunner(Runner runner);

private:
    WebPanel* m_panel;
};

}  // namespace velmora::web
