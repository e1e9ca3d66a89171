// Saves a picture of the alarm program's main window, drawn off screen on an
// empty task database at a fixed moment:
//   alarmdesk_main_shot OUT.png
#include <QApplication>
#include <QTemporaryDir>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    QTemporaryDir dir;
    ManualClock clock(QDateTime(QDate(2024, 2, 10), QTime(8, 30, 15)));
    CalarmdeskDlg::Options options;
    options.clock = &clock;
    options.dataFolder = dir.path();
    options.hotKeys = false;
    options.versionCheck = false;
    CalarmdeskDlg window(options);
    if (!window.OnInitDialog()) {
        return 1;
    }
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
