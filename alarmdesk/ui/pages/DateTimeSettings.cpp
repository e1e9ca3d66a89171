/*
 * Finds and starts the desktop's date and time tool: open takes the command from command(), hands
 * its first word to the launcher as the program and the rest as arguments, and failedMessage names
 * the profile where the user can set another.
 */
#include "alarmdesk/ui/pages/DateTimeSettings.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"

namespace datetimesettings {

namespace {

// The date and time pages of the common desktops' settings tools.
const QStringList& knownCommands() {
    // The order is the preference: command() takes the first whose program is found.
    static const QStringList commands = {
        QStringLiteral("gnome-control-center datetime"),
        QStringLiteral("systemsettings kcm_clock"),
        QStringLiteral("systemsettings5 clock"),
        QStringLiteral("cinnamon-settings calendar"),
        QStringLiteral("budgie-control-center datetime"),
        QStringLiteral("unity-control-center datetime"),
        QStringLiteral("mate-time-admin"),
        QStringLiteral("time-admin"),
        QStringLiteral("lxqt-admin-time"),
    };
    return commands;
}

QString configured() {
    const velmora::platform::IniFile profile(
        velmora::platform::userProfilePath(QString::fromLatin1(velmora::platform::kAlarmProgram)));
    return profile.value(QStringLiteral("desktop"), QStringLiteral("datetime_settings"));
}

}  // namespace

QStringList command() {
    const QString own = configured();
    if (!own.isEmpty()) {
        // Returned without looking for the program, so a wrong setting fails when it is launched
        // instead of falling back on the known tools.
        return QProcess::splitCommand(own);
    }
    for (const QString& known : knownCommands()) {
        QStringList parts = QProcess::splitCommand(known);
        if (!QStandardPaths::findExecutable(parts.first()).isEmpty()) {
            return parts;
        }
    }
    return {};
}

bool open(const velmora::platform::ProgramStarter::Launcher& launch) {
    QStringList parts = command();
    if (parts.isEmpty()) {
        return false;
    }
    // takeFirst needs a non-empty list, hence the check above. "systemsettings kcm_clock" starts
    // systemsettings with the one argument kcm_clock.
    const QString program = parts.takeFirst();
    return launch(program, parts);
}

QString failedMessage() {
    return QStringLiteral(
               "无法打开系统的日期和时间设置。\r\n"
               "可在 %1 的 [desktop] 节中用 datetime_settings 指定打开它的命令。")
        .arg(QDir::toNativeSeparators(velmora::platform::userProfilePath(
            QString::fromLatin1(velmora::platform::kAlarmProgram))));
}

}  // namespace datetimesettings
