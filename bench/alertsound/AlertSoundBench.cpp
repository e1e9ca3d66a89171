// The window thread's longest block while the alert window of an alarm opens
// and starts its sound (goal: 50 ms with a 60 MB sound file). A 1 ms timer on
// the window thread notes the longest gap between its ticks, from just before
// the alert is opened until its sound sounds and its web panel is built.
// Also: how long opening the window takes, and how long until the sound
// sounds. The built-in sound gives what the window costs on its own.
//
// Sounds go to SDL's dummy output; the web panel asks a closed port on
// 127.0.0.1 and shows its built-in page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "bench/support/ClosedServer.h"
#include "bench/support/QtBenchMain.h"
#include "shared/platform/CSoundPlayer.h"

namespace {

constexpr qint64 kSoundBytes = qint64(60) * 1024 * 1024;
// After the sound sounds: the web panels are built 250 ms after the last
// alert opened.
constexpr int kSettleMs = 400;
constexpr int kWaitMs = 20000;

class NoActions final : public TaskActions {
public:
    void OpenProgram(const QString&) override {}
    void PowerOff(int) override {}
};

// A 16-bit stereo WAV at 48 kHz of `bytes` bytes: the output's 44.1 kHz
// makes the decoder convert it, as it does most music files.
void writeWave(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qFatal("cannot write the benchmark's sound file");
    }
    const auto dataBytes = quint32(bytes - 44);
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(48000) << quint32(48000 * 4)
        << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    // A quiet square wave, a megabyte at a time.
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); i += 2) {
        const qint16 sample = (i / 200) % 2 == 0 ? 800 : -800;
        block[i] = char(sample & 0xff);
        block[i + 1] = char((sample >> 8) & 0xff);
    }
    for (qint64 left = dataBytes; left > 0; left -= block.size()) {
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
}

// The longest pause between two ticks of a 1 ms timer on this thread.
class GapWatch final {
public:
    GapWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void start() {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    double stopMs() {
        // The gap still open counts too.
        m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed() - m_lastNs);
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// A manager on a Clocks.db of its own, with the sound file beside it.
struct Setup {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2024, 3, 1), QTime(8, 0))};
    CClockManager manager{clock};
    NoActions actions;
    QString bigSound;

    Setup() {
        qputenv("SDL_AUDIODRIVER", "dummy");
        velmora::bench::pointServerPagesAtClosedPort();
        if (!manager.Open(dir.path())) {
            qFatal("cannot open the benchmark's Clocks.db");
        }
        bigSound = dir.filePath(QStringLiteral("big.wav"));
        writeWave(bigSound, kSoundBytes);
        // Fonts, styles and the first web panel are loaded once, before any
        // figure is taken.
        openAndRing(velmora::platform::CSoundPlayer::builtInSoundName());
    }

    struct Figures {
        double openMs = 0;
        double soundMs = 0;
        double longestBlockMs = 0;
    };

    // Opens the alert of a new alarm ringing `sound` and closes it again.
    Figures openAndRing(const QString& sound) {
        const int id = addAlarm(sound);
        GapWatch watch;
        Figures figures;
        QElapsedTimer elapsed;
        watch.start();
        elapsed.start();
        QPointer<CShowWarmDlg> window = CShowWarmDlg::ShowFor(id, manager, actions);
        figures.openMs = double(elapsed.nsecsElapsed()) / 1e6;
        while (window && !window->isRinging() && elapsed.elapsed() < kWaitMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        figures.soundMs = double(elapsed.nsecsElapsed()) / 1e6;
        if (!window || !window->isRinging()) {
            qFatal("the alert did not ring");
        }
        const qint64 settled = elapsed.elapsed() + kSettleMs;
        while (elapsed.elapsed() < settled) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
        figures.longestBlockMs = watch.stopMs();
        delete window.data();
        manager.DeleteTask(id);
        QCoreApplication::processEvents();
        return figures;
    }

    int addAlarm(const QString& sound) {
        RecordSet record = manager.store().OpenNewClock();
        record.addNew();
        record.setValue(QStringLiteral("clock_type"), 1);
        record.setValue(QStringLiteral("clock_name"), QStringLiteral("起床"));
        record.setValue(QStringLiteral("round_type"), 0);
        record.setValue(QStringLiteral("stop_date"),
                        WallTime::fromText(QStringLiteral("2024-03-01 08:00:00")));
        record.setValue(QStringLiteral("warm_sec"), 0);
        record.setValue(QStringLiteral("warm_voice"), sound);
        record.update();
        CBaseClock* task = manager.AddFromRecord(record);
        if (task == nullptr) {
            qFatal("cannot add the benchmark's alarm");
        }
        return task->id();
    }
};

Setup& setup() {
    static Setup* s = nullptr;
    if (s == nullptr) {
        s = new Setup;
        velmora::bench::releaseBeforeExit([] { delete s; });
    }
    return *s;
}

void report(benchmark::State& state, const QString& sound) {
    Setup& s = setup();
    double longest = 0;
    double open = 0;
    double sounding = 0;
    int runs = 0;
    for (auto _ : state) {
        const Setup::Figures figures = s.openAndRing(sound);
        longest = std::max(longest, figures.longestBlockMs);
        open = std::max(open, figures.openMs);
        sounding += figures.soundMs;
        ++runs;
    }
    state.counters["longest_block_ms"] = longest;
    state.counters["open_ms"] = open;
    state.counters["to_sound_ms"] = runs > 0 ? sounding / runs : 0;
}

void BM_AlertWith60MbSound(benchmark::State& state) {
    report(state, setup().bigSound);
}
BENCHMARK(BM_AlertWith60MbSound)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AlertWithBuiltInSound(benchmark::State& state) {
    report(state, velmora::platform::CSoundPlayer::builtInSoundName());
}
BENCHMARK(BM_AlertWithBuiltInSound)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
