/*
 * Shows the notification-area icon, with a menu filled from actions the caller supplies and a tip
 * rebuilt whenever the waiting count is set. Clicks on the icon leave as a signal, so this class
 * needs no knowledge of the main window.
 */
#include "alarmdesk/ui/main/AlarmTray.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

AlarmTray::AlarmTray(const QIcon& icon, const QDateTime& startTime, const QList<QAction*>& items,
                     QObject* parent)
    : QObject(parent),
      m_menu(std::make_unique<QMenu>()),
      m_icon(new QSystemTrayIcon(icon, this)),
      m_startTime(startTime) {
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    for (QAction* item : items) {
        if (item) {
            m_menu->addAction(item);
        } else {
            m_menu->addSeparator();
        }
    }
    m_icon->setToolTip(toolTip(startTime));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the request for the context menu, send no signal.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    emit showMainWindowRequested();
                }
            });
}

// Defined here because unique_ptr needs the complete QMenu type to delete the menu.
AlarmTray::~AlarmTray() = default;

void AlarmTray::show() {
    m_icon->show();
}

void AlarmTray::remove() {
    m_icon->hide();
    m_icon->setContextMenu(nullptr);
}

void AlarmTray::popUpMenu() {
    m_menu->popup(QCursor::pos());
}

void AlarmTray::setWaitingCount(int count) {
    // With 2 waiting, the waiting line stands above the start time; 0 or less leaves the start
    // time alone.
    m_icon->setToolTip(count > 0 ? waitingText(count) + u'\n' + toolTip(m_startTime)
                                 : toolTip(m_startTime));
}

QString AlarmTray::waitingText(int count) {
    return QStringLiteral("Velmora闹钟 - %1 个提醒等待处理").arg(count);
}

QString AlarmTray::toolTip(const QDateTime& startTime) {
    return QStringLiteral("程序启动时间:") +
           startTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
