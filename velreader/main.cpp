#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

#include "shared/controls/SkinFonts.h"
#include "shared/platform/DisplayPlatform.h"
#include "shared/platform/Translations.h"
#include "shared/web/SingleInstance.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/frame/FirstPaintReport.h"
#include "velreader/frame/ReaderCommandLine.h"
#include "velreader/text/BookPreload.h"

namespace {

// Files named on the command line, as absolute paths, so that a running copy
// in another folder finds them.
QStringList filesToOpen(const QStringList& arguments) {
    QStringList files;
    for (const QString& argument : arguments.mid(1)) {
        if (!argument.startsWith(u'-')) {
            files.append(QFileInfo(argument).absoluteFilePath());
        }
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version need no display: answered before Qt looks for one.
    if (const auto answer = ReaderCommandLine::informationAsked(argc, argv)) {
        QTextStream(stdout) << *answer;
        return 0;
    }
    velmora::platform::preferX11();
    QApplication app(argc, argv);
    velmora::controls::preferSimplifiedChineseFallback(app);
    velmora::platform::installChineseTranslations(app);
    QApplication::setApplicationName(QStringLiteral("velReader"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    // The program lives on in the tray when its window is closed.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList files = filesToOpen(QApplication::arguments());
    if (!velmora::web::CheckSingleInstance(QString::fromUtf16(velmora::web::kReaderGuard), files)) {
        return 0;
    }
    if (!files.isEmpty()) {
        // Read while the window is built; the open below takes it.
        BookPreload::start(files.first());
    }
    CMainFrame frame;
    frame.connectSingleInstance(*velmora::web::SingleInstanceGuard::current());
    frame.ExitWithSession();
    if (FirstPaintReport::wanted()) {
        FirstPaintReport::watch(*frame.readingView());
    }
    frame.show();
    if (!files.isEmpty()) {
        // Opened from the event loop: the guard's server listens by then, so
        // a later copy started meanwhile is answered, not kept waiting.
        QMetaObject::invokeMethod(
            &frame,
            [&frame, files] {
                frame.OpenFiles(files);
                BookPreload::drop();
            },
            Qt::QueuedConnection);
    }
    return QApplication::exec();
}
