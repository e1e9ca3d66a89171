// `alarmdesk add …` against a running copy: from the command's process start
// to the task filed in that copy (its TaskAdded signal on the bus). The copy
// runs hidden on the offscreen platform with private folders and a private
// session bus; sound goes to SDL's dummy output.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "bench/support/QtBenchMain.h"

namespace {

constexpr int kWaitMs = 30000;

// Receives the running copy's TaskAdded signals.
class AddedWatcher : public QObject {
    Q_OBJECT
public:
    // 0 means that no task has been reported since the last reset, so the wait in the benchmark
    // relies on task ids not being 0.
    int lastId = 0;
public slots:
    void onAdded(int id) { lastId = id; }
};

// Runs the event loop while it waits, because the TaskAdded signal reaches the watcher through
// this thread's events; a plain sleep would never see it. The condition is tested once more after
// the time limit, so a result that arrives in the last pass still counts.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return done();
}

// A private bus, a hidden alarmdesk on it and a connection that listens to both. root is declared
// first and so destroyed last, after the processes that use its folders.
struct RunningCopy {
    QTemporaryDir root;
    QString address;
    QProcess bus;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<QDBusConnection> connection;
    AddedWatcher watcher;

    RunningCopy() {
        // These folders must exist before the program starts: the profile is written into the
        // first one, and the XDG variables below point at the others.
        for (const char* sub : {"config/velmora/alarmdesk", "data", "cache", "runtime"}) {
            QDir(root.path()).mkpath(QString::fromLatin1(sub));
        }
        // The XDG base directory rules ask for a runtime folder that its owner alone can access.
        QFile::setPermissions(
            root.filePath(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile profile(root.filePath(QStringLiteral("config/velmora/alarmdesk/profile.ini")));
        if (profile.open(QIODevice::WriteOnly)) {
            profile.write("[alarmdesk]\nautorunwarm=0\n[server]\nsite_root=http://127.0.0.1:9\n");
        }
        profile.close();
        const QString socket = root.filePath(QStringLiteral("bus"));
        address = QStringLiteral("unix:path=") + socket;
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--address=") + address});
        QDeadlineTimer deadline(kWaitMs);
        // The daemon creates the socket file once it listens. Starting the program or connecting
        // before that would find no bus at the address.
        while (!QFileInfo::exists(socket) && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        // The variables go into a copy of the environment, not into this process. The timed
        // commands get the same copy, which is how they find this bus and this running program.
        environment.insert(QStringLiteral("HOME"), root.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           root.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        program.setProcessEnvironment(environment);
        program.start(executable(), {QStringLiteral("-hide")});

        // A named connection to the private address; QDBusConnection::sessionBus() would reach the
        // bus of the user's own session instead.
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("bench")));
        connection->connect(QStringLiteral("org.velmora.alarmdesk"),
                            QStringLiteral("/org/velmora/alarmdesk"),
                            QStringLiteral("org.velmora.alarmdesk"), QStringLiteral("TaskAdded"),
                            &watcher, SLOT(onAdded(int)));
        // The outcome of this wait is not kept. The caller has to ask ready() before it uses the
        // copy.
        spinUntil([&] {
            return connection->interface()->isServiceRegistered(
                QStringLiteral("org.velmora.alarmdesk"));
        });
    }

    // The program is stopped before the bus it is connected to. The connection handle is released
    // first and then the connection is closed by its name.
    ~RunningCopy() {
        program.terminate();
        program.waitForFinished(10000);
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
        bus.terminate();
        bus.waitForFinished(5000);
    }

    bool ready() const {
        return connection->interface()->isServiceRegistered(
            QStringLiteral("org.velmora.alarmdesk"));
    }

    static QString executable() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/alarmdesk");
    }
};

void BM_AddThroughRunningCopy(benchmark::State& state) {
    RunningCopy copy;
    if (!copy.ready()) {
        state.SkipWithError("the running copy's service did not appear");
        return;
    }
    std::vector<double> ms;
    int round = 0;
    for (auto _ : state) {
        // Cleared before the command starts, or the id of the previous round would end the wait at
        // once.
        copy.watcher.lastId = 0;
        QProcess command;
        command.setProcessEnvironment(copy.environment);
        QElapsedTimer timer;
        timer.start();
        command.start(RunningCopy::executable(),
                      {QStringLiteral("add"), QStringLiteral("--title"),
                       QStringLiteral("起床%1").arg(++round), QStringLiteral("--date"),
                       QStringLiteral("2030-03-01 07:00")});
        if (!spinUntil([&] { return copy.watcher.lastId != 0; })) {
            state.SkipWithError("the task was not filed");
            break;
        }
        // Taken when the signal arrives, before the command's exit is awaited, so the time the
        // command needs to finish afterwards is not counted.
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        ms.push_back(elapsed);
        // Manual time is given in seconds: 80 ms is passed as 0.08.
        state.SetIterationTime(elapsed / 1000.0);
        // Waiting here also keeps rounds apart, so that one command does not compete with the next
        // for the processor.
        command.waitForFinished(kWaitMs);
        if (command.exitCode() != 0) {
            state.SkipWithError("alarmdesk add failed");
            break;
        }
    }
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    // With an even count this is the upper of the two middle values: of 30 sorted times it takes
    // index 15, the 16th smallest.
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_AddThroughRunningCopy)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

#include "CommandLineBench.moc"
