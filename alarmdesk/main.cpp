/*
 * Chooses between three ways to run from the raw arguments: a sub-command, an import of an old
 * Clocks.mdb, or the windowed program. The first two create a plain QCoreApplication and return
 * from main early, so they never reach the X11 preference, fonts, translations or window. The
 * choice has to be made on argc and argv because the kind of application object depends on it.
 * Both import helpers serve the second path, and the exit code comes from whichever branch ran.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <cstring>

#include "alarmdesk/cli/CommandLine.h"
#include "alarmdesk/store/mdb/LegacyImport.h"
#include "alarmdesk/ui/main/CalarmdeskApp.h"
#include "alarmdesk/ui/main/HeadlessMessages.h"
#include "shared/controls/SkinFonts.h"
#include "shared/platform/DisplayPlatform.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/platform/Translations.h"
#include "shared/platform/UnixSignalWatcher.h"

namespace {

using alarmdesk::legacy::ImportResult;
using alarmdesk::legacy::LegacyImport;

const char kImportOption[] = "--import-mdb";

bool wantsImport(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Compares the 12 characters without the terminating zero, so both "--import-mdb PATH" and
        // "--import-mdb=PATH" match. This only detects the option; the parser in
        // importFromCommandLine reads its value.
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
    // process() ends the program itself on --help, an unknown option or a missing PATH, so the
    // lines below run with a parsed option.
    parser.process(app);

    const QString source = parser.value(importOption);
    const QString target = databasePath();
    const ImportResult result = LegacyImport::fromFile(source, target);
    if (result.failed()) {
        QTextStream err(stderr);
        // The message may carry "\r\n" line ends, which are reduced to "\n" for the terminal. The
        // copy is needed because replace() changes the string in place.
        err << QString(result.message()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            << '\n';
        if (!result.detail.isEmpty()) {
            err << QStringLiteral("（%1）").arg(result.detail) << '\n';
        }
        return 1;
    }
    QTextStream(stdout) << result.summary(source, target) << '\n';
    return 0;
}

// Stands in for QCoreApplication::arguments(), which needs an application object that main has not
// created yet. The program name at index 0 is skipped, matching the mid(1) used later.
QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    // Sub-commands run without a display, a window or the single-copy guard.
    if (alarmdesk::cli::isCommand(argumentsOf(argc, argv))) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("alarmdesk"));
        QTextStream out(stdout);
        QTextStream err(stderr);
        return alarmdesk::cli::run(QCoreApplication::arguments().mid(1), out, err);
    }
    if (wantsImport(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("alarmdesk"));
        return importFromCommandLine(app);
    }

    // Before any thread exists, so that only the program's signal watcher
    // ever takes a termination signal.
    UnixSignalWatcher::blockTerminationSignals();
    // Must come before QApplication, whose constructor picks and loads the platform plugin; a
    // preference set afterwards would have no effect.
    velmora::platform::preferX11();
    QApplication app(argc, argv);
    velmora::controls::preferSimplifiedChineseFallback(app);
    velmora::platform::installChineseTranslations(app);
    QApplication::setApplicationName(QStringLiteral("alarmdesk"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    reportMessagesWithoutScreen();

    CalarmdeskApp::Options options;
    options.arguments = QApplication::arguments().mid(1);
    options.window.autorunPrompt = true;
    CalarmdeskApp program(std::move(options));
    return program.Run();
}
