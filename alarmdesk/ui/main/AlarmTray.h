#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <memory>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

// The alarm program's notification-area icon: its tip tells when the program
// started and how many reminders wait, a left click or a double click asks
// for the main window, and its menu holds the program's commands.
class AlarmTray final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmTray)

public:
    // `items`: the menu's commands in order, a null entry for a separator.
    AlarmTray(const QIcon& icon, const QDateTime& startTime, const QList<QAction*>& items,
              QObject* parent = nullptr);
    ~AlarmTray() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu.get(); }

    void show();
    // Takes the icon out of the notification area for good.
    void remove();
    // Pops the menu up at the mouse cursor.
    void popUpMenu();
    // Reminders waiting for the user (alert windows, unread missed tasks):
    // the tip says how many above the start time; with none, only the start time.
    void setWaitingCount(int count);

    // "程序启动时间:" and the start time, as the tip shows it.
    static QString toolTip(const QDateTime& startTime);
    // "Velmora闹钟 - N 个提醒等待处理".
    static QString waitingText(int count);

signals:
    void showMainWindowRequested();

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon;
    QDateTime m_startTime;
};
