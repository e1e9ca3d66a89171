// The alarm program's windows with 10,000 tasks in Clocks.db: start to the main
// window shown and painted, the resident memory when idle after start, the
// time from a second's boundary to the alert window of an alarm due then, on
// screen, with the computer's clock and the real scheduler (also with the
// alarm editor open), and the time from the resume after sleep to the alert
// windows of 50 alarms due in the sleep, all on screen.
//
// Run the memory figure alone (--benchmark_filter=IdleMemory) for a figure of a
// fresh start only. Sounds go to SDL's dummy output; the web panels ask a
// closed port on 127.0.0.1 and show their built-in pages.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/main/AlarmWindows.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"
#include "bench/support/ClosedServer.h"
#include "bench/support/ProcStatus.h"
#include "bench/support/QtBenchMain.h"
#include "bench/support/TaskRows.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/controls/SkinFonts.h"
#include "shared/platform/SleepMonitor.h"
#include "shared/platform/Translations.h"

namespace {

constexpr int kRows = 10000;
constexpr int kFirings = 10;
constexpr int kWaitMs = 5000;

qint64 wallMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The application set up as the program's main() does (its fonts and texts
// decide which font faces load), sound to the dummy output and every page of
// the maker's server to a port on 127.0.0.1 that nothing listens on; once,
// before any window exists.
void quietEnvironment() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    velmora::controls::preferSimplifiedChineseFallback(*qApp);
    velmora::platform::installChineseTranslations(*qApp);
    qputenv("SDL_AUDIODRIVER", "dummy");
    velmora::bench::pointServerPagesAtClosedPort();
}

// Pending rows of every kind and rule, none of them due or missed while the
// benchmark runs: every rule falls due at a time of day two hours or more away
// from now, one-time rows in 2030, interval rules count from 2030.
void fillRows(const QString& folder) {
    ClockStore store;
    if (!store.OpenDatabase(folder)) {
        qFatal("cannot open the benchmark's Clocks.db");
    }
    const QTime now = QTime::currentTime();
    velmora::bench::insertTaskRows(
        store.connection(), kRows,
        [now](int i) { return now.addSecs(7200 + (i * 7) % (20 * 3600)).toString(u"HH:mm:ss"); },
        QStringLiteral("2030-01-01"));
    store.Close();
}

// Notes the first paint of a window that `matches` accepts: when its painting
// starts, and when the event that paints and flushes it has returned to the
// event loop (the window is then on screen).
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(std::function<bool(QObject*)> matches) : m_matches(std::move(matches)) {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    bool done() const { return m_endMicros != 0; }
    qint64 startMicros() const { return m_startMicros; }
    qint64 endMicros() const { return m_endMicros; }

    // Runs the event loop until the first paint has finished; false on time-out.
    bool wait() {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < kWaitMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        return done();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_startMicros == 0 && m_matches(watched)) {
            m_startMicros = wallMicros();
            QMetaObject::invokeMethod(
                this, [this] { m_endMicros = wallMicros(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(QObject*)> m_matches;
    qint64 m_startMicros = 0;
    qint64 m_endMicros = 0;
};

CalarmdeskDlg::Options options(const QString& folder) {
    CalarmdeskDlg::Options o;
    o.dataFolder = folder;  // the computer's clock
    o.hotKeys = false;
    o.versionCheck = false;
    return o;
}

// The folder with the 10,000 rows, made once.
QString dataFolder() {
    static QTemporaryDir* dir = nullptr;
    if (dir == nullptr) {
        quietEnvironment();
        dir = new QTemporaryDir;
        fillRows(dir->path());
        velmora::bench::releaseBeforeExit([] { delete dir; });
    }
    return dir->path();
}

// A started program: the main window after its deferred start-up, with the
// windows it opens.
struct Program {
    std::unique_ptr<CalarmdeskDlg> window;
    AlarmWindows* windows = nullptr;

    Program() {
        window = std::make_unique<CalarmdeskDlg>(options(dataFolder()));
        windows = new AlarmWindows(*window, window.get());
        bool started = false;
        QObject::connect(window.get(), &CalarmdeskDlg::started, [&] { started = true; });
        if (!window->OnInitDialog()) {
            qFatal("the main window did not start");
        }
        QElapsedTimer timer;
        timer.start();
        while (!started && timer.elapsed() < kWaitMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        // Let the panels fall back to their built-in pages and settle.
        while (timer.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
    }
};

Program& program() {
    static Program* p = nullptr;
    if (p == nullptr) {
        p = new Program;
        velmora::bench::releaseBeforeExit([] {
            delete p;
            p = nullptr;
        });
    }
    return *p;
}

// Construction, OnInitDialog (database opened and loaded, scheduler started,
// window shown) and the first paint of the main window.
void BM_StartToMainWindowPainted(benchmark::State& state) {
    const QString folder = dataFolder();
    std::vector<double> ms;
    for (auto _ : state) {
        FirstPaint painted([](QObject* o) { return qobject_cast<CalarmdeskDlg*>(o) != nullptr; });
        const qint64 begin = wallMicros();
        auto window = std::make_unique<CalarmdeskDlg>(options(folder));
        if (!window->OnInitDialog() || !painted.wait()) {
            state.SkipWithError("the main window was not painted");
            break;
        }
        const double elapsed = double(painted.endMicros() - begin) / 1000.0;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["goal_ms"] = 300;
}
BENCHMARK(BM_StartToMainWindowPainted)->UseManualTime()->Unit(benchmark::kMillisecond);

// VmRSS of a started program left idle.
void BM_IdleMemoryAfterStart(benchmark::State& state) {
    program();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    state.counters["tasks"] = double(program().window->clockManager().ActiveTasks().size());
    state.counters["VmRSS_MB"] = double(velmora::bench::statusField("VmRSS")) / (1024.0 * 1024.0);
    state.counters["goal_MB"] = 60;
}
BENCHMARK(BM_IdleMemoryAfterStart)->Iterations(1)->Unit(benchmark::kMillisecond);

// A one-time alarm with a name and text, due at `due`, handed to the manager
// the way an editor's save does.
int addAlarm(CClockManager& manager, const QDateTime& due) {
    QSqlQuery q(manager.store().connection());
    q.prepare(
        QStringLiteral("insert into Clocks (clock_name, clock_type, clock_content, round_type, "
                       "state, warm_voice, stop_date) values (?, 1, ?, 0, 0, ?, ?)"));
    q.addBindValue(QStringLiteral("起床"));
    q.addBindValue(QStringLiteral("该起床了"));
    q.addBindValue(QStringLiteral("默认提示音"));
    q.addBindValue(due.toString(u"yyyy-MM-dd HH:mm:ss"));
    if (!q.exec()) {
        return 0;
    }
    const int id = q.lastInsertId().toInt();
    RecordSet row = manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
    return manager.ReloadById(row) != nullptr ? id : 0;
}

// From the boundary of the second an alarm is due in (wall clock) to its alert
// window painted, with the scheduler of a started program on the computer's
// clock. Each firing is a new one-time alarm due at the next whole second
// (the one after when the next is too near to add it in time).
void measureAlertPaints(benchmark::State& state, Program& p) {
    std::vector<double> toPaintStart;
    std::vector<double> toPainted;
    for (auto _ : state) {
        QDateTime now = QDateTime::currentDateTime();
        QDateTime due = now.addMSecs(1000 - now.time().msec());
        due.setTime(QTime(due.time().hour(), due.time().minute(), due.time().second()));
        if (now.msecsTo(due) < 300) {
            due = due.addSecs(1);
        }
        int id = 0;
        FirstPaint painted([&id](QObject* o) {
            const auto* alert = qobject_cast<CShowWarmDlg*>(o);
            return alert != nullptr && alert->taskId() == id;
        });
        id = addAlarm(p.window->clockManager(), due);
        if (id == 0 || !painted.wait()) {
            state.SkipWithError("no alert window was painted");
            break;
        }
        const qint64 boundary = due.toMSecsSinceEpoch() * 1000;
        toPaintStart.push_back(double(painted.startMicros() - boundary) / 1000.0);
        toPainted.push_back(double(painted.endMicros() - boundary) / 1000.0);
        state.SetIterationTime(toPainted.back() / 1000.0);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* alert = qobject_cast<CShowWarmDlg*>(w)) {
                alert->close();  // completes the one-time alarm, deletes the window
            }
        }
        QCoreApplication::processEvents();
    }
    if (toPainted.empty()) {
        return;
    }
    std::sort(toPaintStart.begin(), toPaintStart.end());
    std::sort(toPainted.begin(), toPainted.end());
    state.counters["p50_ms"] = toPainted[toPainted.size() / 2];
    state.counters["max_ms"] = toPainted.back();
    state.counters["paint_start_p50_ms"] = toPaintStart[toPaintStart.size() / 2];
    state.counters["goal_ms"] = 50;
}

void BM_SecondBoundaryToAlertPainted(benchmark::State& state) {
    measureAlertPaints(state, program());
}
BENCHMARK(BM_SecondBoundaryToAlertPainted)
    ->UseManualTime()
    ->Iterations(kFirings)
    ->Unit(benchmark::kMillisecond);

// The same with the alarm editor open ("添加闹钟" on the alarm tab): the
// editor runs its own modal loop, to the main window only, and the alerts
// open, paint and close from inside it.
void BM_SecondBoundaryToAlertPaintedWithEditorOpen(benchmark::State& state) {
    Program& p = program();
    p.window->tab()->SetCurSel(1);
    bool measured = false;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (editor == nullptr) {
            state.SkipWithError("the alarm editor did not open");
            return;
        }
        measureAlertPaints(state, p);
        measured = true;
        editor->reject();
    });
    p.window->editorOpener()->EditTask(p.window->page(1), TaskCodes::kAlarm,
                                       TaskEditorOpener::Mode::Add, -1);
    if (!measured && !state.error_occurred()) {
        state.SkipWithError("the editor closed before the alerts were measured");
    }
}
BENCHMARK(BM_SecondBoundaryToAlertPaintedWithEditorOpen)
    ->UseManualTime()
    ->Iterations(kFirings)
    ->Unit(benchmark::kMillisecond);

// The resume of a computer that slept from 06:59:50 to 09:00:00 through the
// due moments of 50 one-time alarms (07:00 to 07:49), with 10,000 other tasks
// that fall due in the evening: from the resume report (the signal logind's
// PrepareForSleep(false) is turned into) to the 50th alert window painted.
// The clock is a hand-set one; the scheduler is the program's own thread.
constexpr int kLateAlarms = 50;

QString sleepTemplateFolder() {
    static QTemporaryDir* dir = nullptr;
    if (dir == nullptr) {
        quietEnvironment();
        dir = new QTemporaryDir;
        ClockStore store;
        if (!store.OpenDatabase(dir->path())) {
            qFatal("cannot open the benchmark's Clocks.db");
        }
        velmora::bench::insertTaskRows(
            store.connection(), kRows,
            [](int i) { return QTime(18, 0).addSecs((i * 7) % (5 * 3600)).toString(u"HH:mm:ss"); },
            QStringLiteral("2030-01-01"));
        QSqlQuery q(store.connection());
        for (int i = 0; i < kLateAlarms; ++i) {
            q.prepare(QStringLiteral(
                "insert into Clocks (clock_name, clock_type, clock_content, round_type, state, "
                "warm_voice, warm_sec, stop_date) values (?, 1, ?, 0, 0, ?, 30, ?)"));
            q.addBindValue(QStringLiteral("起床%1").arg(i));
            q.addBindValue(QStringLiteral("该起床了"));
            q.addBindValue(QStringLiteral("默认提示音"));
            q.addBindValue(QDateTime(QDate(2024, 1, 1), QTime(7, 0))
                               .addSecs(i * 60)
                               .toString(u"yyyy-MM-dd HH:mm:ss"));
            if (!q.exec()) {
                qFatal("cannot add the late alarms");
            }
        }
        store.Close();
        velmora::bench::releaseBeforeExit([] { delete dir; });
    }
    return dir->path();
}

// CPU time of the calling thread, in milliseconds.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Notes when the first paint of the `expected`-th distinct alert window has
// returned to the event loop.
class AlertsPainted final : public QObject {
public:
    explicit AlertsPainted(int expected) : m_expected(expected) { qApp->installEventFilter(this); }
    ~AlertsPainted() override { qApp->removeEventFilter(this); }
    bool done() const { return m_endMicros != 0; }
    qint64 endMicros() const { return m_endMicros; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<CShowWarmDlg*>(watched) != nullptr &&
            !m_painted.contains(watched)) {
            m_painted.insert(watched);
            if (m_painted.size() == m_expected) {
                QMetaObject::invokeMethod(
                    this, [this] { m_endMicros = wallMicros(); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    const int m_expected;
    QSet<QObject*> m_painted;
    qint64 m_endMicros = 0;
};

void BM_ResumeToLateAlertsPainted(benchmark::State& state) {
    const QString source = sleepTemplateFolder();
    std::vector<double> ms;
    std::vector<double> uiCpuMs;  // the window thread's own work, whatever the load
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        QFile::copy(source + QStringLiteral("/Clocks.db"),
                    folder.filePath(QStringLiteral("Clocks.db")));
        ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(6, 59, 50)));
        CalarmdeskDlg::Options o = options(folder.path());
        o.clock = &clock;
        auto window = std::make_unique<CalarmdeskDlg>(o);
        new AlarmWindows(*window, window.get());
        bool started = false;
        QObject::connect(window.get(), &CalarmdeskDlg::started, [&] { started = true; });
        if (!window->OnInitDialog()) {
            state.SkipWithError("the main window did not start");
            break;
        }
        QElapsedTimer settle;
        settle.start();
        while (!started || settle.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        // Asleep until 09:00; the resume report comes at once (the
        // scheduler's own next second could at most see the jump first).
        AlertsPainted painted(kLateAlarms);
        clock.set(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
        state.ResumeTiming();
        const qint64 begin = wallMicros();
        const double cpuBegin = threadCpuMs();
        emit const_cast<velmora::platform::SleepMonitor*>(window->sleepMonitor())->resumed();
        QElapsedTimer timer;
        timer.start();
        while (!painted.done() && timer.elapsed() < 4 * kWaitMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        if (!painted.done()) {
            state.SkipWithError("not every late alert window was painted");
            break;
        }
        uiCpuMs.push_back(threadCpuMs() - cpuBegin);
        const double elapsed = double(painted.endMicros() - begin) / 1000.0;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        state.PauseTiming();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<CShowWarmDlg*>(w) != nullptr) {
                delete w;
            }
        }
        window->OnExit();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(uiCpuMs.begin(), uiCpuMs.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["ui_cpu_p50_ms"] = uiCpuMs[uiCpuMs.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["alerts"] = kLateAlarms;
    state.counters["goal_ms"] = 200;
}
BENCHMARK(BM_ResumeToLateAlertsPainted)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
