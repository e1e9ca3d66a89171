#pragma once

#include <QWidget>

class CViewTree;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

// The contents of the chapter pane: a small toolbar above the chapter tree.
// The toolbar's drop-down button offers the sort entries, which only mark
// the chosen one and take its image (the chapters keep their text order);
// the same entries form the tree's context menu. The new-folder button only
// says what it would do.
class ChapterPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChapterPane)

public:
    static constexpr int ID_NEW_FOLDER = 143;
    static constexpr int ID_SORT_ALPHABETIC = 145;
    static constexpr int ID_SORT_BY_TYPE = 146;
    static constexpr int ID_SORT_BY_ACCESS = 147;
    static constexpr int ID_GROUP_BY_TYPE = 148;

    explicit ChapterPane(CViewTree* tree, QWidget* parent = nullptr);

    QMenu* sortMenu() const { return m_pSortMenu; }
    QToolButton* sortButton() const { return m_pSortButton; }
    // The marked sort entry.
    QAction* currentSort() const;
    // Adds a button for `command` to the pane's toolbar.
    void addCommand(QAction* command);
    // A line above the tree with `text` and a button that triggers `command`;
    // it stays until hidden or the button is pressed.
    void showHint(const QString& text, QAction* command);
    void hideHint();
    QWidget* hint() const { return m_pHint; }

private:
    void onSortChosen(QAction* entry);

    CViewTree* m_pTree;
    QActionGroup* m_pSortGroup = nullptr;
    QMenu* m_pSortMenu = nullptr;
    QToolButton* m_pSortButton = nullptr;
    QToolBar* m_pBar = nullptr;
    QWidget* m_pHint = nullptr;
    QLabel* m_pHintText = nullptr;
    QPushButton* m_pHintButton = nullptr;
    QAction* m_pHintCommand = nullptr;
};
