// What the alarm program costs while nothing happens: every tab of its main
// window, and the window hidden in the tray, each shown on the offscreen
// platform and left idle for 10 s with an empty Clocks.db and the computer's
// clock (see IdleMeasure.h for the figures). The web panels ask a closed port
// and show their built-in pages.
#include <QTemporaryDir>

#include <memory>

#include "alarmdesk/ui/main/CalarmdeskDlg.h"
#include "bench/idle/IdleMeasure.h"
#include "bench/support/QtBenchMain.h"
#include "shared/controls/R360AroVuri.h"

using namespace velmora::bench;

namespace {

struct AlarmProgram {
    QTemporaryDir dir;
    std::unique_ptr<CalarmdeskDlg> window;

    AlarmProgram() {
        quietEnvironment();
        CalarmdeskDlg::Options o;
        o.dataFolder = dir.path();
        o.hotKeys = false;
        o.versionCheck = false;
        window = std::make_unique<CalarmdeskDlg>(o);
        if (!window->OnInitDialog()) {
            qFatal("the main window did not start");
        }
        window->show();
        runEventsFor(kSettleMs);
    }
};

AlarmProgram& alarmProgram() {
    static AlarmProgram* program = nullptr;
    if (!program) {
        program = new AlarmProgram;
        releaseBeforeExit([] {
            program->window->OnExit();
            delete program;
        });
    }
    return *program;
}

void BM_AlarmTab(benchmark::State& state) {
    AlarmProgram& program = alarmProgram();
    program.window->show();
    program.window->tab()->SetCurSel(int(state.range(0)));
    state.SetLabel(program.window->tab()->GetItemText(int(state.range(0))).toStdString());
    measureIdle(state);
}
BENCHMARK(BM_AlarmTab)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kSecond);

void BM_AlarmHiddenInTray(benchmark::State& state) {
    AlarmProgram& program = alarmProgram();
    program.window->tab()->SetCurSel(0);
    program.window->hide();
    measureIdle(state);
    program.window->show();
}
BENCHMARK(BM_AlarmHiddenInTray)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
