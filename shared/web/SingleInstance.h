#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

namespace velmora::web {

// Guard names; each program may run once per user.
inline constexpr auto kAlarmGuard = u"alarmdesk";
inline constexpr auto kReaderGuard = u"vel_reader";

// The first step of each program's start-up. Returns true when this copy may
// run. When a copy of the same user already runs, asks it to bring its main
// window forward and returns false; when that copy cannot be reached or has no
// main window yet, or the guard cannot be set up, tells the user first.
// `arguments` (files to open, say) are handed to the running copy with the
// request; it receives them through argumentsReceived().
bool CheckSingleInstance(const QString& guardName, const QStringList& arguments = {});

// The running copy's side: a lock file in the user's private runtime folder
// (or, without one, a private folder in the user's cache folder) marks it, and
// a local socket beside it (readable by the user only) takes the requests of
// later copies; a connection that sends no request soon is dropped. Exists once CheckSingleInstance
// has returned true.
class SingleInstanceGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstanceGuard)

public:
    // The request a later copy sends: show the main window.
    static constexpr int kShowMainMessage = 2127;

    static SingleInstanceGuard* current();

    // Marks the window a later copy brings forward; until then (and after the
    // window is gone) later copies report that the main window cannot be
    // found. `bringForward` defaults to restoring, showing and activating it.
    void setMainWindow(QWidget* window, std::function<void()> bringForward = {});

    ~SingleInstanceGuard() override;

signals:
    // A later copy passed these arguments; the main window has been brought
    // forward.
    void argumentsReceived(const QStringList& arguments);

private:
    friend bool CheckSingleInstance(const QString& guardName, const QStringList& arguments);
    SingleInstanceGuard(std::unique_ptr<QLockFile> lock, QLocalServer* server);
    void serve();
    bool bringForward();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server;
    QPointer<QWidget> m_mainWindow;
    std::function<void()> m_bringForward;
};

}  // namespace velmora::web
