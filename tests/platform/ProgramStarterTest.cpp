/*
 * Checks whether ProgramStarter runs a path itself, hands it to the desktop or does nothing. Most
 * of this goes through Recorder, which stands in for the launch function, stores each attempt and
 * decides whether it succeeds, so the tests compare lists of launches. The last test uses the
 * default starter and really runs a small script in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "shared/platform/ProgramStarter.h"

using velmora::platform::ProgramStarter;

namespace {

struct Launch {
    QString program;
    QStringList arguments;
    bool operator==(const Launch&) const = default;
};

// Found by GoogleTest through the argument's type, so a failed comparison shows the command.
void PrintTo(const Launch& launch, std::ostream* os) {
    *os << launch.program.toStdString() << " " << launch.arguments.join(u' ').toStdString();
}

QString writeFile(const QString& path, const QByteArray& content, bool executable) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable) {
        // The execute permission is what sets a program apart from a document in these tests; the
        // content alone does not.
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    return path;
}

// Records what would have been started; never starts a real application.
class Recorder {
public:
    explicit Recorder(bool programsStart = true) : m_programsStart(programsStart) {}

    ProgramStarter starter() {
        // The function keeps a pointer to this recorder, which therefore has to outlive the
        // starter.
        return ProgramStarter([this](const QString& program, const QStringList& arguments) {
            m_launches.push_back({program, arguments});
            // A program is launched without arguments and the opener with the target as one. With
            // m_programsStart false, only the first kind fails.
            return m_programsStart || !arguments.isEmpty();
        });
    }

    std::vector<Launch> m_launches;

private:
    bool m_programsStart;
};

// The expected launch depends on the opener found on the machine. An opener of {a, b} gives
// program a with the arguments b and the target; without an opener, no launch is expected.
std::vector<Launch> openedWithDesktop(const QString& target) {
    QStringList opener = ProgramStarter::desktopOpener();
    if (opener.isEmpty()) {
        return {};
    }
    const QString program = opener.takeFirst();
    return {{program, opener << target}};
}

TEST(ProgramStarter, ProgramsStartThemselvesEverythingElseOpensWithTheDesktop) {
    QTemporaryDir dir;
    const QString program = writeFile(dir.filePath(QStringLiteral("tool")), "#!/bin/sh\n", true);
    const QString document = writeFile(dir.filePath(QStringLiteral("报告.txt")), "text", false);
    const QString url = QStringLiteral("https://example.com/a?b=c");

    struct Case {
        QString path;
        std::vector<Launch> expected;
    };
    // A web address goes to the opener unchanged, while a missing file, a Windows path and an
    // empty path start nothing.
    const Case cases[] = {
        {program, {{program, {}}}},
        {document, openedWithDesktop(document)},
        {dir.path(), openedWithDesktop(dir.path())},
        {url, openedWithDesktop(url)},
        {dir.filePath(QStringLiteral("deleted.exe")), {}},
        {QStringLiteral("C:\\Program Files\\tool.exe"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.starter().start(c.path);
        EXPECT_EQ(recorder.m_launches, c.expected) << c.path.toStdString();
    }
}

TEST(ProgramStarter, AnExecutableThatCannotRunOpensAsADocument) {
    QTemporaryDir dir;
    const QString document = writeFile(dir.filePath(QStringLiteral("notes.txt")), "text", true);
    Recorder recorder(false);
    recorder.starter().start(document);

    // Both attempts are recorded in order: the file itself, which fails, and then the desktop
    // opener if there is one.
    std::vector<Launch> expected{{document, {}}};
    for (const Launch& open : openedWithDesktop(document)) {
        expected.push_back(open);
    }
    EXPECT_EQ(recorder.m_launches, expected);
}

TEST(ProgramStarter, RunsTheProgramWithoutShellOrArguments) {
    QTemporaryDir dir;
    // A shell would split this name and run the second half.
    const QString program =
        writeFile(dir.filePath(QStringLiteral("run me; touch injected")),
                  "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/ran.tmp\"\n"
                  "mv \"$(dirname \"$0\")/ran.tmp\" \"$(dirname \"$0\")/ran\"\n",
                  true);
    ProgramStarter().start(program);

    // The script writes its argument count to ran.tmp and then renames it, so this file never
    // appears half written.
    QFile ran(dir.filePath(QStringLiteral("ran")));
    QDeadlineTimer deadline(10000);
    while (!ran.exists() && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll().trimmed(), "0");
    // A relative name would be created in the working folder, so that is checked as well as the
    // script's own.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("injected"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("injected"))));
}

}  // namespace
