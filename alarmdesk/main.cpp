#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <QTextStream>

#include <cstring>

#include "alarmdesk/store/mdb/LegacyImport.h"
#include "alarmdesk/ui/CalarmdeskDlg.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/platform/Translations.h"

namespace {

using alarmdesk::legacy::ImportResult;
using alarmdesk::legacy::LegacyImport;

const char kImportOption[] = "--import-mdb";

bool wantsImport(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kImportOption, sizeof kImportOption - 1) == 0) {
            return true;
        }
    }
    return false;
}

QString databasePath() {
    return QDir(velmora::platform::dataDir(QString::fromLatin1(velmora::platform::kAlarmProgram)))
        .filePath(LegacyImport::kDatabaseFileName);
}

// `alarmdesk --import-mdb PATH`: moves a legacy Clocks.mdb kept elsewhere into
// the data folder's new Clocks.db and says what it did. Needs no display.
int importFromCommandLine(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmora闹钟"));
    parser.addHelpOption();
    const QCommandLineOption importOption(
        QStringLiteral("import-mdb"),
        QStringLiteral("把旧版数据文件 Clocks.mdb 导入到数据文件夹。"), QStringLiteral("PATH"));
    parser.addOption(importOption);
    parser.process(app);

    const QString source = parser.value(importOption);
    const QString target = databasePath();
    const ImportResult result = LegacyImport::fromFile(source, target);
    if (result.failed()) {
        QTextStream err(stderr);
        err << QString(result.message()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            << '\n';
        if (!result.detail.isEmpty()) {
            err << QStringLiteral("（%1）").arg(result.detail) << '\n';
        }
        return 1;
    }
    QTextStream(stdout) << QStringLiteral("已从 %1 导入 %2 个任务、%3 条便签到 %4。")
                               .arg(source)
                               .arg(result.taskRows)
                               .arg(result.noteRows)
                               .arg(target)
                        << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (wantsImport(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("alarmdesk"));
        return importFromCommandLine(app);
    }

    QApplication app(argc, argv);
    velmora::platform::installChineseTranslations(app);
    QApplication::setApplicationName(QStringLiteral("alarmdesk"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

    // Moving from the legacy program: its Clocks.mdb in the data folder becomes
    // Clocks.db before anything opens the task database.
    const ImportResult imported = LegacyImport::onFirstStart(
        velmora::platform::dataDir(QString::fromLatin1(velmora::platform::kAlarmProgram)));
    if (imported.failed()) {
        QMessageBox::warning(nullptr, QString(), imported.message());
        QMessageBox::warning(
            nullptr, QString(),
            QStringLiteral(
                "非常抱歉，无法打开程序；\r\n原因：数据加载失败，重新安装以解决当前问题．"));
        return 0;
    }

    CalarmdeskDlg window;
    window.show();
    return QApplication::exec();
}
