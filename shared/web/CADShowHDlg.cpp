/*
 * Derives all the strip's options from the program name and hands them to WebPanel, which does the
 * rest. They are built in a free function because the base class needs them before this object
 * exists.
 */
#include "shared/web/CADShowHDlg.h"

#include "shared/platform/ProgramFolders.h"
#include "shared/web/ServerAddresses.h"

namespace velmora::web {

namespace {
WebPanel::Options adShowOptions(const QString& program) {
    WebPanel::Options options;
    options.fallbackPage = CADShowHDlg::fallbackAddress(program);
    options.reloadTimer = true;
    options.siteRoot = ServerAddresses(program).siteRoot();
    return options;
}
}  // namespace

CADShowHDlg::CADShowHDlg(const QString& program, QWidget* parent)
    : WebPanel(adShowOptions(program), parent) {}

QString CADShowHDlg::fallbackAddress(const QString& program) {
    // Any name but kReaderProgram gets the alarm program's page.
    return program == QLatin1String(platform::kReaderProgram)
               ? QStringLiteral("qrc:/web/fallback-reader.html")
               : QStringLiteral("qrc:/web/fallback-alarm.html");
}

}  // namespace velmora::web
