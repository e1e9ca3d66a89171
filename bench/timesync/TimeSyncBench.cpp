// The time from "手动校时" to the window showing the result, against a real
// time server (chronyd) on 127.0.0.1. The setter records instead of setting
// the clock.
#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "alarmdesk/ui/settings/CTimingDlg.h"
#include "shared/platform/IniFile.h"
#include "timesync/ChronyServer.h"
#include "timesync/RecordingSetter.h"

namespace {

void BM_ManualSyncAgainstLoopbackServer(benchmark::State& state) {
    ChronyServer chrony;
    if (!chrony.isReady()) {
        state.SkipWithError(chrony.problem().toStdString().c_str());
        return;
    }
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("setting.ini"));
    // The settings are saved before the dialog is built, because the dialog is handed only the
    // file's path.
    velmora::platform::IniFile file(settings);
    file.setValue(QStringLiteral("TIME_UPDATE"), QStringLiteral("SERVER"),
                  QStringLiteral("127.0.0.1"));
    file.setValue(QStringLiteral("TIME_UPDATE"), QStringLiteral("PORT"),
                  QString::number(chrony.port()));
    file.save();
    CTimingDlg::Options options;
    options.settingsFile = settings;
    options.setter = std::make_shared<RecordingSetter>();
    CTimingDlg dialog(options);
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("id1"));
    QEventLoop loop;
    bool ok = true;
    // One failed sync clears `ok` for the rest of the run, since later successes cannot set it
    // again. Quitting the loop hands control back to the timed iteration.
    QObject::connect(&dialog, &CTimingDlg::syncFinished, &loop, [&](bool, bool synced) {
        ok = ok && synced;
        loop.quit();
    });
    // The signal has to arrive after click() returns: a quit() issued before exec() has no effect,
    // and the loop would then wait on.
    for (auto _ : state) {
        button->click();
        loop.exec();
    }
    if (!ok) {
        state.SkipWithError("a sync failed");
    }
}
// Wall-clock time is what counts here, as the thread spends the wait for the reply idle in the
// event loop, which CPU time would miss.
BENCHMARK(BM_ManualSyncAgainstLoopbackServer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
