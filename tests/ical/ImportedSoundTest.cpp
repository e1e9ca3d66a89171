// A sound path from a calendar file stays only when it names a regular file
// in the home folder; anything else (a device, a pipe, a folder, a link out
// of the home folder, another user's file) becomes the built-in sound, and
// the summary says so.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <sys/stat.h>

#include "alarmdesk/ical/SoundPathCheck.h"
#include "ical/IcalFixture.h"
#include "shared/platform/SoundFile.h"

using namespace velmora::ical;

namespace {

// Percent-encodes blanks and Chinese characters, as in the name 早上 好.wav, so the URL fits on a
// calendar line as it is.
QByteArray fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path).toEncoded();
}

// Another program's event whose reminder plays `url`.
QStringList audioEvent(const QByteArray& url) {
    return {s("BEGIN:VEVENT"),
            s("SUMMARY:提醒"),
            s("DTSTART:20260310T100000"),
            s("BEGIN:VALARM"),
            s("ACTION:AUDIO"),
            s("TRIGGER:-PT5M"),
            s("ATTACH:") + QString::fromUtf8(url),
            s("END:VALARM"),
            s("END:VEVENT")};
}

// One of the program's own alarms or warned power-offs with `sound`.
QStringList ownEvent(const char* kind, const QString& sound) {
    // The same lines serve both kinds: an alarm carries the power-off properties too and must
    // import all the same. The sound is percent-encoded and therefore plain ASCII, which is why
    // Latin-1 is enough to read it back.
    QStringList lines = {
        s("BEGIN:VEVENT"),
        s("SUMMARY:自己的"),
        s("DTSTART:20260310T100000"),
        s("X-VELMORA-KIND:") + s(kind),
        s("X-VELMORA-RULE:DAILY"),
        s("X-VELMORA-RING:60"),
        s("X-VELMORA-POWEROFF:SHUTDOWN"),
        s("X-VELMORA-WARN:1"),
        s("X-VELMORA-SOUND:") + QString::fromLatin1(QUrl::toPercentEncoding(sound)),
        s("END:VEVENT")};
    return lines;
}

class ImportedSoundTest : public IcalFixture {
protected:
    void SetUp() override {
        // Opens the store and sets the clock, both needed by import().
        IcalFixture::SetUp();
        // A folder in the home folder of whoever runs the tests. The fixture's temporary folder
        // serves as the place outside it, so it must not lie below the home folder.
        home = QDir::homePath() + s("/铃声");
        ASSERT_TRUE(QDir().mkpath(home));
    }

    QString regularFile(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Four bytes are enough: the check asks what kind of file it is, where it lies and how big
        // it is, not whether it can be played.
        file.write("RIFF");
        return path;
    }

    // The sound the imported task was given.
    QString importedSound(const QStringList& lines, int* replaced) {
        // Each case starts from an empty table, so the first row read below belongs to this
        // import.
        QSqlQuery(store.connection()).exec(s("delete from Clocks"));
        ImportOptions options;
        // The power-off case would otherwise be held back for want of consent before its sound
        // mattered.
        options.allowPrograms = true;
        const ImportReport report = import(calendar(lines), options);
        EXPECT_TRUE(report.ok) << report.summaryText().toStdString();
        EXPECT_EQ(report.importedIds.size(), 1) << report.summaryText().toStdString();
        *replaced = report.soundsReplaced;
        const QList<QVariantMap> all = rows(store);
        return all.isEmpty() ? QString() : all.constFirst().value(s("warm_voice")).toString();
    }

    QString home;
};

TEST_F(ImportedSoundTest, OnlyARegularFileInTheHomeFolderStays) {
    const QString kept = regularFile(home + s("/早上 好.wav"));
    const QString fifo = home + s("/pipe.wav");
    // mkfifo and QFile::link both fail when the name is taken, so the folder must not hold these
    // names yet.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toDevice = home + s("/zero.wav");
    ASSERT_TRUE(QFile::link(s("/dev/zero"), toDevice));
    const QString toKept = home + s("/link.wav");
    // Both ends of this link are in the home folder. The other links lead to a device or out of
    // it, so the link's own place cannot decide.
    ASSERT_TRUE(QFile::link(kept, toKept));
    const QString outside = regularFile(dir.filePath(s("外面.wav")));
    const QString toOutside = home + s("/out.wav");
    ASSERT_TRUE(QFile::link(outside, toOutside));
    const QString folder = home + s("/文件夹.wav");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Sparse: no disk is filled to be over the cap.
    const QString huge = regularFile(home + s("/长.wav"));
    // One byte over the cap, the smallest size that has to be refused.
    ASSERT_TRUE(QFile(huge).resize(velmora::platform::SoundFile::kMaxBytes + 1));

    // The relative path names the kept file as seen from the home folder and is refused all the
    // same: a sound of the program's own must be an absolute path. Each refused case differs from
    // an accepted one in a single respect, so a failure points at the rule that broke.
    const struct {
        const char* name;
        QStringList lines;
        bool stays;
    } cases[] = {
        {"a regular file", audioEvent(fileUrl(kept)), true},
        {"a link to a regular file at home", audioEvent(fileUrl(toKept)), true},
        {"/dev/zero", audioEvent("file:///dev/zero"), false},
        {"a pipe", audioEvent(fileUrl(fifo)), false},
        {"a link to a device", audioEvent(fileUrl(toDevice)), false},
        {"a file outside the home folder", audioEvent(fileUrl(outside)), false},
        {"a link out of the home folder", audioEvent(fileUrl(toOutside)), false},
        {"a folder", audioEvent(fileUrl(folder)), false},
        {"a file over the size cap", audioEvent(fileUrl(huge)), false},
        {"a file that is not there", audioEvent(fileUrl(home + s("/没有.wav"))), false},
        {"a kernel file", audioEvent("file:///proc/self/status"), false},
        {"our own alarm's regular file", ownEvent("ALARM", kept), true},
        {"our own alarm's device", ownEvent("ALARM", s("/dev/zero")), false},
        {"our own alarm's relative path", ownEvent("ALARM", s("铃声/早上 好.wav")), false},
        {"our own power-off's pipe", ownEvent("POWEROFF", fifo), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that neither branch expects, so a count that was not filled in cannot
        // pass.
        int replaced = -1;
        const QString sound = importedSound(c.lines, &replaced);
        if (c.stays) {
            EXPECT_NE(sound, s("默认提示音"));
            // Compared by canonical path, because the row may hold the link or the file it leads
            // to; both resolve to the kept file.
            EXPECT_EQ(QFileInfo(sound).canonicalFilePath(), QFileInfo(kept).canonicalFilePath());
            EXPECT_EQ(replaced, 0);
        } else {
            EXPECT_EQ(sound, s("默认提示音"));
            // The task itself is still imported and only its sound changes, with one replacement
            // counted.
            EXPECT_EQ(replaced, 1);
        }
    }
}

TEST_F(ImportedSoundTest, TheSummarySaysHowManySoundsWereReplaced) {
    const QByteArray dev = "file:///dev/zero";
    // Three tasks but two replacements: the third names the built-in sound itself, which is no
    // file and yet does not count as replaced.
    const ImportReport report =
        import(calendar(audioEvent(dev) + audioEvent(dev) + ownEvent("ALARM", s("默认提示音"))));
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(report.summaryText(),
              s("已导入 3 个任务。其中闹钟 3 个。\n2 个任务的提示音不可用，已改用默认提示音。"));
}

TEST_F(ImportedSoundTest, WithAHomeFolderOfSlashTheKernelsTreesStayOut) {
    // With this home folder each absolute path lies inside it, so being at home excludes nothing.
    // /proc/self/status even reports itself as a regular file, so the kernel's trees have to be
    // ruled out by their place.
    SoundPathCheck check(s("/"));
    EXPECT_FALSE(check.isUsable(s("/proc/self/status")));
    EXPECT_FALSE(check.isUsable(s("/dev/zero")));
    // An ordinary file is still accepted, so the check does not simply refuse everything under
    // such a home folder.
    EXPECT_TRUE(check.isUsable(regularFile(dir.filePath(s("a.wav")))));
}

}  // namespace
