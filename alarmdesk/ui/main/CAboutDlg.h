#pragma once

#include <functional>

#include "shared/controls/ClxDialog.h"

class QPushButton;

// The alarm program's about box: the icon, the program's name and version, a
// contact line and a note, "确定" (opens the maker's home page and closes the
// box) and a button that opens the page to join the users' chat group.
class CAboutDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAboutDlg)

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_ok; }
    QPushButton* chatGroupButton() const { return m_chatGroup; }

    // Runs the box modally. While a test runner is set it gets the box
    // (already showing) instead, and its result is returned.
    int DoModal();
    using Runner = std::function<int(CAboutDlg&)>;
    static void setRunner(Runner runner);

private:
    void OnOK();

    QPushButton* m_ok;
    QPushButton* m_chatGroup;
};
