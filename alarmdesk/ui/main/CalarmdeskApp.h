#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "alarmdesk/ui/main/CalarmdeskDlg.h"

class AlarmWindows;
class TaskService;
class UnixSignalWatcher;

// The alarm program's start-up and shut-down. InitInstance, in order: the
// single-instance guard, the first-start import of a legacy database, the
// chime mode from setting.ini, the main window with its database and
// scheduler, the D-Bus service before the window's first prompt. Termination
// signals and the end of the desktop session leave through the main window's
// exit steps, as "退出(Exit)" does.
class CalarmdeskApp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalarmdeskApp)

public:
    struct Options {
        QStringList arguments;          // the command line after the program path
        bool singleInstance = true;     // run the single-instance guard
        bool busService = true;         // serve org.velmora.alarmdesk on the session bus
        QString serviceBusAddress;      // another bus to serve on (tests)
        QString dataFolder;             // the data folder when empty
        QString settingsFile;           // the config folder's setting.ini when empty
        CalarmdeskDlg::Options window;  // its data folder and start state are set here
    };

    explicit CalarmdeskApp(Options options, QObject* parent = nullptr);
    ~CalarmdeskApp() override;

    // False when the program must end now (another copy runs, the data
    // cannot be used); the process then exits with code 0.
    bool InitInstance();
    // InitInstance, then the event loop until the program is exited.
    int Run();

    CalarmdeskDlg* mainWindow() const { return m_mainWindow.get(); }
    // The D-Bus service, published as soon as the task database is open
    // (before any prompt or window); null without a session bus.
    TaskService* service() const { return m_service.get(); }
    int chimeMode() const { return m_nChimeMode; }

    // Key zdbs of section alarmdesk: 0 window and voice, 1 window, 2 voice,
    // 3 off; 0 when absent.
    static int ReadChimeMode(const QString& settingsFile);
    static QString defaultSettingsFile();
    // Exactly "-hide" (nothing more, nothing else) starts hidden.
    static bool startsHidden(const QStringList& arguments);

private:
    bool importLegacyData(const QString& dataFolder);
    void watchTermination();
    void exitProgram();
    void startService();

    Options m_options;
    int m_nChimeMode = 0;
    std::unique_ptr<UnixSignalWatcher> m_signals;
    std::unique_ptr<CalarmdeskDlg> m_mainWindow;
    std::unique_ptr<AlarmWindows> m_windows;  // declared after the window: goes first
    std::unique_ptr<TaskService> m_service;   // goes before the window's task list
};
