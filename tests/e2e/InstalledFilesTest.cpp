// What `cmake --install` lays out, and what desktops and software centres read
// from it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "e2e/InstalledProgram.h"

namespace {

// Each id is the base name of a program's desktop entry, metadata file and icons, so the tests
// build those paths from it.
const QStringList kIds = {QStringLiteral("org.velmora.alarmdesk"),
                          QStringLiteral("org.velmora.velreader")};

// Exit code and output of a tool run on one file.
std::pair<int, QString> runTool(const QString& tool, const QStringList& arguments) {
    // A tool that is absent or does not finish is reported as code -1 with the reason in place of
    // the output. Callers expect code 0 and print the output, so the reason appears in the failed
    // check.
    const QString found = QStandardPaths::findExecutable(tool);
    if (found.isEmpty()) {
        return {-1, tool + QStringLiteral(" is not installed (scripts/packages.txt)")};
    }
    QProcess process;
    // Puts standard error into the same text as standard output, so the callers can search it for
    // warnings. It has to be set before the process starts.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(found, arguments);
    if (!process.waitForFinished(60000)) {
        // After the kill the process is waited for, since a QProcess must not be destroyed while
        // its program still runs.
        process.kill();
        process.waitForFinished();
        return {-1, tool + QStringLiteral(" did not finish")};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

}  // namespace

TEST(InstalledFiles, EveryPieceLiesUnderThePrefix) {
    // These 16 paths are relative to the prefix. The loop below adds 11 for each id, a desktop
    // entry, a metadata file, a scalable icon and eight sized ones, which makes 38 in all.
    QStringList expected = {
        QStringLiteral("bin/alarmdesk"),
        QStringLiteral("bin/velReader"),
        QStringLiteral("share/velmora/sound/defult.wav"),
        QStringLiteral("share/velmora/sound/zd/000.wav"),
        QStringLiteral("share/velmora/sound/zd/023.wav"),
        QStringLiteral("share/doc/velmora/copyright"),
        QStringLiteral("share/doc/velmora/changelog.gz"),
        QStringLiteral("share/man/man1/alarmdesk.1.gz"),
        QStringLiteral("share/man/man1/velReader.1.gz"),
        QStringLiteral("share/man/zh_CN/man1/alarmdesk.1.gz"),
        QStringLiteral("share/man/zh_CN/man1/velReader.1.gz"),
        QStringLiteral("share/dbus-1/services/org.velmora.alarmdesk.service"),
        QStringLiteral("libexec/velmora/velmora-wake-helper"),
        QStringLiteral("share/dbus-1/system-services/org.velmora.WakeHelper.service"),
        QStringLiteral("share/dbus-1/system.d/org.velmora.WakeHelper.conf"),
        QStringLiteral("share/polkit-1/actions/org.velmora.wakehelper.policy"),
    };
    for (const QString& id : kIds) {
        expected << QStringLiteral("share/applications/%1.desktop").arg(id)
                 << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id)
                 << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id);
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            // The first arg() fills both places of %1 and the second fills %2, so size 48 gives
            // share/icons/hicolor/48x48/apps/org.velmora.alarmdesk.png.
            expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id);
        }
    }
    for (const QString& file : expected) {
        EXPECT_TRUE(QFileInfo(installedPath(file)).isFile()) << file.toStdString();
    }
    EXPECT_TRUE(QFileInfo(installedPath(QStringLiteral("bin/alarmdesk"))).isExecutable());

    // The install's own record, which `xargs rm < install_manifest.txt` undoes:
    // nothing outside the prefix, so the users' config and data stay.
    QFile manifest(qEnvironmentVariable("VELMORA_BUILD_DIR") +
                   QStringLiteral("/install_manifest.txt"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // Empty parts are dropped because a newline at the end would otherwise yield an empty path,
    // which matches none of the prefixes below.
    const QStringList installed =
        QString::fromUtf8(manifest.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The manifest may name more files than the list above, but not fewer.
    EXPECT_GE(installed.size(), expected.size());
    // Its paths leave out DESTDIR.
    for (const QString& file : installed) {
        EXPECT_TRUE(file.startsWith(QStringLiteral("/usr/share/")) ||
                    file.startsWith(QStringLiteral("/usr/bin/")) ||
                    file.startsWith(QStringLiteral("/usr/libexec/velmora/")))
            << file.toStdString();
        // A manifest path starts with a slash, so it is appended to the install root as it is:
        // /usr/bin/alarmdesk is looked up as installRoot() followed by /usr/bin/alarmdesk.
        EXPECT_TRUE(QFileInfo::exists(installRoot() + file)) << file.toStdString();
    }
}

TEST(InstalledFiles, DesktopEntriesAndMetadataPassTheirValidators) {
    for (const QString& id : kIds) {
        const auto [desktopCode, desktopOut] =
            runTool(QStringLiteral("desktop-file-validate"),
                    {installedPath(QStringLiteral("share/applications/%1.desktop").arg(id))});
        // The validator can print warnings or hints and still exit with 0, so the output has to be
        // empty as well.
        EXPECT_EQ(desktopCode, 0) << desktopOut.toStdString();
        EXPECT_TRUE(desktopOut.trimmed().isEmpty()) << desktopOut.toStdString();

        // With --no-net the validator does not try to reach the URLs in the metadata, so the
        // result does not depend on a connection. Its output is not required to be empty, because
        // it reports success in words too.
        const auto [metaCode, metaOut] =
            runTool(QStringLiteral("appstreamcli"),
                    {QStringLiteral("validate"), QStringLiteral("--no-net"),
                     installedPath(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id))});
        EXPECT_EQ(metaCode, 0) << metaOut.toStdString();
    }
}

// The manual pages format without a warning (Chinese lines have no spaces,
// so a careless page gives "can't break line"). The page of every locale
// without its own is English; the Chinese one is the zh_CN locale's.
TEST(InstalledFiles, ManualPagesFormatCleanly) {
    for (const QString& page : {QStringLiteral("alarmdesk"), QStringLiteral("velReader")}) {
        // The heading tells the two languages apart: a page installed in the wrong folder would
        // format without a warning but lack the heading expected there.
        for (const auto& [folder, heading] :
             {std::pair{QStringLiteral("man1"), QStringLiteral("NAME")},
              std::pair{QStringLiteral("zh_CN/man1"), QStringLiteral("名称")}}) {
            const QString path =
                installedPath(QStringLiteral("share/man/%1/%2.1.gz").arg(folder, page));
            // -l reads the given file instead of searching the manual path. -Z stops groff before
            // its output driver, so this run serves to collect warnings and its output is not the
            // readable page.
            const auto [code, out] = runTool(
                QStringLiteral("man"),
                {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                 QStringLiteral("-l"), QStringLiteral("-Tutf8"), QStringLiteral("-Z"), path});
            EXPECT_EQ(code, 0) << path.toStdString() << ": " << out.toStdString();
            // man can exit with 0 although groff warned, so the merged output is searched as well.
            EXPECT_FALSE(out.contains(QStringLiteral("warning"))) << out.toStdString();
            // A second run produces the readable text. Since the output goes to a pipe, man opens
            // no pager and leaves out the formatting characters that would break the search for
            // the heading.
            const auto [plainCode, plain] = runTool(
                QStringLiteral("man"),
                {QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"), path});
            // The newlines on both sides require the heading to stand alone on its line, so the
            // same word inside a sentence does not count.
            EXPECT_TRUE(plain.contains(u'\n' + heading + u'\n')) << plain.toStdString();
            EXPECT_TRUE(plain.contains(QStringLiteral("--version"))) << path.toStdString();
        }
    }
}

// A call to the alarm program's bus name starts it in the tray, as the
// installed program's absolute path; software centres learn the name from
// the metadata.
TEST(InstalledFiles, TheBusNameStartsTheAlarmProgramHidden) {
    QFile service(
        installedPath(QStringLiteral("share/dbus-1/services/org.velmora.alarmdesk.service")));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    // The whole file is compared, so a line added to the service file has to be added here too.
    // The path in Exec is the one on the target system, without the install root.
    EXPECT_EQ(service.readAll(), QByteArray("[D-BUS Service]\nName=org.velmora.alarmdesk\n"
                                            "Exec=/usr/bin/alarmdesk -hide\n"));
    QFile metadata(
        installedPath(QStringLiteral("share/metainfo/org.velmora.alarmdesk.metainfo.xml")));
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
    // The name has to be the same as in the service file above; type "user" means the session bus.
    EXPECT_TRUE(metadata.readAll().contains("<dbus type=\"user\">org.velmora.alarmdesk</dbus>"));
}

// The system bus starts the wake helper as root by its installed path; polkit
// lets the user at the machine use it without a password, anyone else only
// as an administrator.
TEST(InstalledFiles, TheWakeHelperIsStartedAsRootAndAuthorisedByPolkit) {
    QFile service(installedPath(
        QStringLiteral("share/dbus-1/system-services/org.velmora.WakeHelper.service")));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    // User=root is what makes the system bus run the helper as root. Exec has to match the place
    // where the helper is installed, which the next check looks up.
    EXPECT_EQ(service.readAll(),
              QByteArray("[D-BUS Service]\nName=org.velmora.WakeHelper\n"
                         "Exec=/usr/libexec/velmora/velmora-wake-helper\nUser=root\n"));
    EXPECT_TRUE(QFileInfo(installedPath(QStringLiteral("libexec/velmora/velmora-wake-helper")))
                    .isExecutable());
    QFile policy(
        installedPath(QStringLiteral("share/polkit-1/actions/org.velmora.wakehelper.policy")));
    ASSERT_TRUE(policy.open(QIODevice::ReadOnly));
    const QByteArray text = policy.readAll();
    EXPECT_TRUE(text.contains("<action id=\"org.velmora.wakehelper.set-wake-time\">"));
    // polkit picks one of the three by the caller's session: allow_active for the active local
    // one, allow_inactive for a local one in the background, allow_any for the rest, such as a
    // remote login. With auth_admin an administrator's password is asked for.
    EXPECT_TRUE(text.contains("<allow_any>auth_admin</allow_any>"));
    EXPECT_TRUE(text.contains("<allow_inactive>auth_admin</allow_inactive>"));
    EXPECT_TRUE(text.contains("<allow_active>yes</allow_active>"));
}

TEST(InstalledFiles, TheReaderOpensPlainTextFilesFromTheFileManager) {
    QFile entry(installedPath(QStringLiteral("share/applications/org.velmora.velreader.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // Split into lines so that the checks below match whole lines. A second type in MimeType, for
    // instance, would need a change here.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    // %f stands for a single file, so a file manager opening three selected files starts the
    // reader three times.
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=velReader %f")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=text/plain;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Name=Velmora小说阅读器")));
}
