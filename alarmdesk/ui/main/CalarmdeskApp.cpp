#include "alarmdesk/ui/main/CalarmdeskApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>

#include "alarmdesk/service/TaskService.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/store/mdb/LegacyImport.h"
#include "alarmdesk/ui/main/AlarmWindows.h"
#include "alarmdesk/ui/settings/Autorun.h"
#include "alarmdesk/ui/settings/CSettingDlg.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/platform/UnixSignalWatcher.h"
#include "shared/web/MessageBox.h"
#include "shared/web/SingleInstance.h"

CalarmdeskApp::CalarmdeskApp(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {}

CalarmdeskApp::~CalarmdeskApp() {
    // No call may reach the task list while the window takes it down.
    m_service.reset();
}

int CalarmdeskApp::ReadChimeMode(const QString& settingsFile) {
    return velmora::platform::IniFile(settingsFile)
        .intValue(QStringLiteral("alarmdesk"), QStringLiteral("zdbs"), 0);
}

QString CalarmdeskApp::defaultSettingsFile() {
    return QDir(velmora::platform::configDir(QString::fromLatin1(velmora::platform::kAlarmProgram)))
        .filePath(QStringLiteral("setting.ini"));
}

bool CalarmdeskApp::startsHidden(const QStringList& arguments) {
    return arguments == QStringList{QStringLiteral("-hide")};
}

bool CalarmdeskApp::InitInstance() {
    watchTermination();
    if (m_options.singleInstance &&
        !velmora::web::CheckSingleInstance(QString::fromUtf16(velmora::web::kAlarmGuard))) {
        return false;
    }
    autorun::MoveOldEntry(QString::fromUtf16(autorun::kShortcutName));
    const QString dataFolder =
        m_options.dataFolder.isEmpty() ? ClockStore::defaultFolder() : m_options.dataFolder;
    if (!importLegacyData(dataFolder)) {
        return false;
    }
    const QString settingsFile =
        m_options.settingsFile.isEmpty() ? defaultSettingsFile() : m_options.settingsFile;
    m_nChimeMode = ReadChimeMode(settingsFile);
    // Before the first window: every skinned part takes the skin as it is made.
    velmora::controls::SkinPalette::choose(CSettingDlg::storedSkin(settingsFile));

    CalarmdeskDlg::Options windowOptions = m_options.window;
    windowOptions.dataFolder = dataFolder;
    windowOptions.settingsFile = settingsFile;
    windowOptions.startHidden = startsHidden(m_options.arguments);
    m_mainWindow = std::make_unique<CalarmdeskDlg>(windowOptions);
    m_mainWindow->setChimeMode(m_nChimeMode);
    m_windows = std::make_unique<AlarmWindows>(*m_mainWindow);
    // exit(), not quit(): quit() does nothing before the main loop runs (a
    // session end while the first-start prompt is open) and asks every
    // window to close first, while everything has been saved already and
    // any open dialog's loop must end too.
    connect(m_mainWindow.get(), &CalarmdeskDlg::exited, this, [] { QCoreApplication::exit(0); });
    // Published before the first-start prompt: what other programs add
    // meanwhile is filed, not lost.
    if (m_options.busService) {
        connect(m_mainWindow.get(), &CalarmdeskDlg::tasksReady, this, &CalarmdeskApp::startService);
    }
    return m_mainWindow->OnInitDialog();
}

void CalarmdeskApp::startService() {
    // Tasks the bus adds or deletes show in the tabs at once, as an editor's do.
    m_service = std::make_unique<TaskService>(m_mainWindow->clockManager());
    connect(m_service.get(), &TaskService::addedOverBus, m_mainWindow.get(),
            &CalarmdeskDlg::ShowAddedTask);
    connect(m_service.get(), &TaskService::deletedOverBus, m_mainWindow.get(),
            &CalarmdeskDlg::RemoveTaskRows);
    const QString& address = m_options.serviceBusAddress;
    const QDBusConnection bus = address.isEmpty()
                                    ? QDBusConnection::sessionBus()
                                    : QDBusConnection::connectToBus(
                                          address, QStringLiteral("alarmdesk-service ") + address);
    if (!m_service->publish(bus)) {
        m_service.reset();
    }
}

bool CalarmdeskApp::importLegacyData(const QString& dataFolder) {
    // A legacy Clocks.mdb in the data folder becomes Clocks.db before anything
    // opens the task database.
    const alarmdesk::legacy::ImportResult imported =
        alarmdesk::legacy::LegacyImport::onFirstStart(dataFolder);
    if (!imported.failed()) {
        return true;
    }
    velmora::web::MessageBox::inform(nullptr, imported.message());
    velmora::web::MessageBox::inform(nullptr, CalarmdeskDlg::unableToStartMessage());
    return false;
}

void CalarmdeskApp::watchTermination() {
    if (!m_signals) {
        m_signals = UnixSignalWatcher::forSessionEnd(this, [this] { exitProgram(); });
    }
}

void CalarmdeskApp::exitProgram() {
    if (m_mainWindow) {
        m_mainWindow->OnExit();  // ends the event loop through exited()
    } else {
        QCoreApplication::exit(0);
    }
}

int CalarmdeskApp::Run() {
    // A session end during start-up (while the first-start prompt is open)
    // has already saved and left: quit() only ended the prompt's own loop.
    if (!InitInstance() || m_mainWindow->isExited()) {
        return 0;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
