#pragma once

#include <QDockWidget>

class QCalendarWidget;
class QFileSystemModel;
class QToolBox;
class QTreeView;

// The "快捷方式" pane: a folder tree of the user's home and a month calendar,
// shown for orientation only; nothing in it reaches the reader. The calendar
// exists once its page has been opened.
class NavigationPane final : public QDockWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationPane)

public:
    explicit NavigationPane(QWidget* parent = nullptr);

    QToolBox* pages() const { return m_pPages; }
    QTreeView* folderTree() const { return m_pFolders; }
    QFileSystemModel* folderModel() const { return m_pModel; }
    QCalendarWidget* calendar() const { return m_pCalendar; }  // null until shown

private:
    void createCalendar();

    QToolBox* m_pPages = nullptr;
    QTreeView* m_pFolders = nullptr;
    QFileSystemModel* m_pModel = nullptr;
    QWidget* m_pCalendarPage = nullptr;
    QCalendarWidget* m_pCalendar = nullptr;
};
