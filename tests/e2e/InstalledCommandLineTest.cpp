// The installed programs' --version and --help, as a packager or a user in a
// terminal without a display runs them: answered on standard output with
// status 0, before Qt looks for a display, and nothing is started or written.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include "e2e/InstalledProgram.h"

namespace {

struct Answer {
    const char* name;
    const char* program;
    const char* argument;
    QStringList expected;  // lines or parts of lines the answer holds
};
void PrintTo(const Answer& c, std::ostream* os) {
    *os << c.name;
}

const QStringList kVersionLines = {
    QStringLiteral("Copyright (C) 2026 Velmora developers"),
    QStringLiteral("许可证 GPLv3+"),
};

class InstalledCommandLineTest : public ::testing::TestWithParam<Answer> {
protected:
    // The files below the private HOME, the data and config folders among them.
    QStringList filesInHome() const {
        QStringList files;
        QDirIterator it(folders.path(""), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        return files;
    }

    ProgramFolders folders;
};

TEST_P(InstalledCommandLineTest, AnswersWithoutADisplayAndStartsNothing) {
    const Answer& c = GetParam();
    QProcessEnvironment env = folders.environment(QString());
    // No display of any kind: were the application created, Qt would abort.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    const QStringList before = filesInHome();
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(installedPath(QStringLiteral("bin/") + QString::fromLatin1(c.program)),
                  {QString::fromLatin1(c.argument)});
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    for (const QString& part : c.expected) {
        EXPECT_TRUE(out.contains(part)) << part.toStdString() << " in:\n" << out.toStdString();
    }
    EXPECT_TRUE(out.endsWith(u'\n'));
    // No lock, no database, no settings: the program never got going.
    EXPECT_EQ(filesInHome(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, InstalledCommandLineTest,
    ::testing::Values(
        Answer{"AlarmVersion", "alarmdesk", "--version",
               QStringList{QStringLiteral("alarmdesk (Velmora) 1.0.0.0\n")} + kVersionLines},
        Answer{"ReaderVersion", "velReader", "--version",
               QStringList{QStringLiteral("velReader (Velmora) 1.0.0.0\n")} + kVersionLines},
        Answer{"AlarmHelp",
               "alarmdesk",
               "--help",
               {QStringLiteral("用法：alarmdesk [-hide]"), QStringLiteral("  -hide "),
                QStringLiteral("  --import-mdb 文件 "), QStringLiteral("  -h, --help "),
                QStringLiteral("  --version "), QStringLiteral("  add 选项…"),
                QStringLiteral("  list [--json]"), QStringLiteral("  import [--allow-programs]")}},
        Answer{"ReaderHelp",
               "velReader",
               "--help",
               {QStringLiteral("用法：velReader [选项] [文件…]"), QStringLiteral("  -h, --help "),
                QStringLiteral("  --version ")}},
        Answer{"ReaderShortHelp",
               "velReader",
               "-h",
               {QStringLiteral("用法：velReader [选项] [文件…]")}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
