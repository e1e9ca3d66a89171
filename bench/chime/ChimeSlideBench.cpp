// The chime window's two 800 ms slides: how many positions (moves) and paints
// each slide gets and the longest pause between two moves. At 60 Hz a slide
// without dropped frames shows 48 positions, none more than ~17 ms apart.
// Meaningful on a real X server:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bin/bench_chime
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/settings/CShowZDDlg.h"
#include "bench/support/ClosedServer.h"

namespace {

// Counts the window's moves and paints and the longest pause between moves.
class SlideWatch final : public QObject {
public:
    void reset() {
        moves = paints = 0;
        maxGapMs = 0;
        m_last = -1;
        m_clock.start();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) {
            ++moves;
            const qint64 now = m_clock.elapsed();
            if (m_last >= 0) {
                maxGapMs = std::max(maxGapMs, now - m_last);
            }
            m_last = now;
        } else if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }

    int moves = 0;
    int paints = 0;
    qint64 maxGapMs = 0;

private:
    QElapsedTimer m_clock;
    qint64 m_last = -1;
};

void waitFor(CShowZDDlg& window, bool in) {
    QEventLoop loop;
    QObject::connect(&window, &CShowZDDlg::slideFinished, &loop, [&](bool which) {
        if (which == in) {
            loop.quit();
        }
    });
    loop.exec();
}

void BM_ChimeSlide(benchmark::State& state) {
    velmora::bench::pointServerPagesAtClosedPort();  // the chime page gives up at once
    const ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    SlideWatch watch;
    double movesIn = 0;
    double paintsIn = 0;
    double movesOut = 0;
    double paintsOut = 0;
    double worstGap = 0;
    for (auto _ : state) {
        watch.reset();
        QPointer<CShowZDDlg> window = CShowZDDlg::Show(clock);
        window->installEventFilter(&watch);
        waitFor(*window, true);
        movesIn += watch.moves;
        paintsIn += watch.paints;
        worstGap = std::max(worstGap, double(watch.maxGapMs));

        watch.reset();
        window->OnTimer(CShowZDDlg::TIMER_CLOSE);
        waitFor(*window, false);
        movesOut += watch.moves;
        paintsOut += watch.paints;
        worstGap = std::max(worstGap, double(watch.maxGapMs));
        delete window.data();
    }
    const double n = double(state.iterations());
    state.counters["moves_in"] = movesIn / n;
    state.counters["paints_in"] = paintsIn / n;
    state.counters["moves_out"] = movesOut / n;
    state.counters["paints_out"] = paintsOut / n;
    state.counters["frames_at_60Hz"] = CShowZDDlg::kSlideMs * 60.0 / 1000.0;
    state.counters["max_gap_ms"] = worstGap;
}
BENCHMARK(BM_ChimeSlide)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
