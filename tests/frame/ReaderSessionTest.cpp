// The built velReader on a private X server, ended by a signal or killed at
// an awkward moment: while a notice of an opening is up, while a later copy
// hands over a book, and while the reader pages through a book.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "frame/ReaderProcess.h"
#include "support/VirtualDisplay.h"
#include "support/Wait.h"
#include "support/XDoTool.h"
#include "text/TestBooks.h"
#include "velreader/rack/BookFile.h"
#include "velreader/rack/BookRack.h"
#include "velreader/rack/ChapterRuleStore.h"

using velmora::test::bookBytes;
using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

const QString kMainTitle = QStringLiteral("Velmora小说阅读器");

class ReaderSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_x = std::make_unique<velmora::test::VirtualDisplay>(); }
    static void TearDownTestSuite() { s_x.reset(); }

    void SetUp() override {
        if (s_x->display().isEmpty()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        ASSERT_TRUE(m_folders.isValid());
        ASSERT_TRUE(QDir().mkpath(m_folders.dataFolder()));
    }

    QString writeBook(const QString& name, const QByteArray& bytes) const {
        const QString path = m_folders.path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    std::unique_ptr<ReaderProcess> start(const QStringList& arguments) const {
        return std::make_unique<ReaderProcess>(m_folders.environment(s_x->environment()),
                                               arguments);
    }

    velmora::test::XDoTool xdotool() const { return velmora::test::XDoTool(s_x->environment()); }

    // The reader's main window, once it shows a book.
    QString mainWindow(const ReaderProcess& reader) const {
        for (const QString& title : xdotool().visibleWindowTitles(reader.pid())) {
            if (title.startsWith(kMainTitle + QStringLiteral(" - "))) {
                return xdotool().visibleWindow(reader.pid(), title);
            }
        }
        return {};
    }

    // A message box of the reader is up (one without a caption of its own
    // carries the program's name).
    bool showsABox(const ReaderProcess& reader) const {
        return xdotool().visibleWindowTitles(reader.pid()).contains(QStringLiteral("velReader"));
    }

    std::vector<FileData> storedRack() const {
        BookRack rack(m_folders.rackPath());
        std::vector<FileData> records;
        if (rack.LoadRack()) {
            for (qsizetype i = 0; i < rack.size(); ++i) {
                records.push_back(*rack.at(i));
            }
        }
        return records;
    }

    ReaderFolders m_folders;
    static inline std::unique_ptr<velmora::test::VirtualDisplay> s_x;
};

// A book read up to chapter 3, line 7, with a chapter rule of its own.
class OpeningNoticeTest : public ReaderSessionTest {
protected:
    void SetUp() override {
        ReaderSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_book = writeBook(QStringLiteral("长篇.txt"), bookBytes(4, 80));
        BookRack rack(m_folders.rackPath());
        FileData record = FileData::forImport(m_book);
        record.nChapterCount = 4;
        record.nCurChapter = 3;
        record.nFirstLine = 7;
        rack.add(record);
        ASSERT_TRUE(rack.SaveRack());
    }

    void giveTheBookRule(const QString& rule) const {
        ChapterRuleStore rules(ChapterRuleStore::pathBeside(m_folders.rackPath()));
        rules.setBookRule(bookKeyOfFile(m_book), m_book, rule);
        ASSERT_TRUE(rules.save());
    }

    void expectTheBookWhereItWas(const FileData& record) const {
        EXPECT_EQ(record.path(), m_book);
        EXPECT_EQ(record.nCurChapter, 3);
        EXPECT_EQ(record.nFirstLine, 7);
        EXPECT_EQ(record.nChapterCount, 4);  // cut by the built-in rule
    }

    QString m_book;
};

struct RuleCase {
    const char* what;
    QString rule;
};

const RuleCase kNoticeRules[] = {
    // Every line makes it backtrack until the opening's time limit.
    {"times out", QStringLiteral("^(.|..|.+)+\\d$")},
    {"is invalid", QStringLiteral("第(章")},
};

TEST_F(OpeningNoticeTest, TheSessionsEndWhileTheNoticeIsUpLeavesWithThePlaceKept) {
    for (const RuleCase& rule : kNoticeRules) {
        SCOPED_TRACE(rule.what);
        giveTheBookRule(rule.rule);
        const std::unique_ptr<ReaderProcess> reader = start({m_book});
        ASSERT_TRUE(waitUntil([&] { return showsABox(*reader); }, 30000));

        ASSERT_TRUE(reader->endBy(SIGTERM));
        EXPECT_TRUE(reader->exitedNormallyWithZero());
        const std::vector<FileData> stored = storedRack();
        ASSERT_EQ(stored.size(), 1u);
        expectTheBookWhereItWas(stored.front());
    }
}

TEST_F(OpeningNoticeTest, ABookHandedOverWhileTheNoticeIsUpOpensAndTheFirstKeepsItsPlace) {
    giveTheBookRule(kNoticeRules[1].rule);
    const QString other = writeBook(QStringLiteral("另一本.txt"), bookBytes(2, 30));
    const std::unique_ptr<ReaderProcess> reader = start({m_book});
    ASSERT_TRUE(waitUntil([&] { return showsABox(*reader); }, 30000));

    const std::unique_ptr<ReaderProcess> later = start({other});
    ASSERT_TRUE(later->waitForExit());
    EXPECT_TRUE(later->exitedNormallyWithZero());
    // The bookrack reaches the disk by itself soon after the import.
    ASSERT_TRUE(waitUntil([&] { return storedRack().size() == 2; }, 10000));

    ASSERT_TRUE(reader->endBy(SIGTERM));
    EXPECT_TRUE(reader->exitedNormallyWithZero());
    const std::vector<FileData> stored = storedRack();
    ASSERT_EQ(stored.size(), 2u);
    expectTheBookWhereItWas(stored[0]);
    EXPECT_EQ(stored[1].path(), other);
    EXPECT_EQ(stored[1].nChapterCount, 2);
}

// One paging run: when each "next page" key went out, and when the reader
// was killed, in milliseconds from the first key; the line it had saved.
struct PagingRun {
    std::vector<qint64> keys;
    qint64 killedAt = 0;
    qint32 savedLine = 0;
};

class PagingKillTest : public ReaderSessionTest {
protected:
    static constexpr int kKeyGapMs = 200;  // a fast reader

    void SetUp() override {
        ReaderSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // One long chapter: every page is the same number of lines.
        m_book = writeBook(QStringLiteral("长卷.txt"), bookBytes(1, 3000));
    }

    // Starts the reader on the book from its start, pages with the Right key
    // every kKeyGapMs, and ends it by `signalNumber` `endAtMs` after the
    // first key, or once `pages` keys have gone out and been read.
    PagingRun page(qint64 endAtMs, int signalNumber, size_t pages = SIZE_MAX) {
        PagingRun run;
        QDir(m_folders.dataFolder()).removeRecursively();
        const std::unique_ptr<ReaderProcess> reader = start({m_book});
        EXPECT_TRUE(reader->waitUntilAnswering(m_folders.socketPath()));
        QString window;
        EXPECT_TRUE(waitUntil([&] { return !(window = mainWindow(*reader)).isEmpty(); }, 20000));
        // Keys go to the window under the pointer (no window manager).
        EXPECT_TRUE(xdotool().click(window, 1));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < endAtMs && run.keys.size() < pages) {
            if (clock.elapsed() >= qint64(run.keys.size()) * kKeyGapMs) {
                // Taken before the key goes out: the page is read no earlier,
                // so the loss worked out from it is never too small.
                run.keys.push_back(clock.elapsed());
                EXPECT_TRUE(xdotool().key({QStringLiteral("Right")}));
            }
            spinFor(2);
        }
        if (run.keys.size() == pages) {
            spinFor(kKeyGapMs);
        }
        EXPECT_EQ(::kill(static_cast<pid_t>(reader->pid()), signalNumber), 0);
        run.killedAt = clock.elapsed();
        EXPECT_TRUE(reader->waitForExit());
        const std::vector<FileData> stored = storedRack();
        EXPECT_EQ(stored.size(), 1u);
        if (!stored.empty()) {
            EXPECT_EQ(stored.front().nCurChapter, 1);
            run.savedLine = stored.front().nFirstLine;
        }
        return run;
    }

    QString m_book;
};

TEST_F(PagingKillTest, AKillAtAnyMomentLosesAtMostTwoSecondsOfReading) {
    std::vector<PagingRun> runs;
    for (int moment = 0; moment < 20; ++moment) {
        runs.push_back(page(200 + moment * 230, SIGKILL));
        ASSERT_FALSE(HasFailure()) << "moment " << moment;
    }
    // The lines one page turns, from a run that ends in order and saves its
    // very last page.
    const PagingRun whole = page(60000, SIGTERM, 25);
    ASSERT_EQ(whole.keys.size(), 25u);
    const double linesPerPage = double(whole.savedLine) / double(whole.keys.size());
    ASSERT_GT(linesPerPage, 5.0);

    qint64 worstMs = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        const PagingRun& run = runs[k];
        SCOPED_TRACE(k);
        // The pages the saved line had turned.
        const auto turned = static_cast<qint64>(std::lround(run.savedLine / linesPerPage));
        EXPECT_LT(std::abs(run.savedLine - turned * linesPerPage), linesPerPage / 4);
        ASSERT_GE(turned, 0);
        ASSERT_LE(turned, qint64(run.keys.size()));
        // The reading lost: since the first page the saved line had not reached.
        const qint64 lostMs =
            turned == qint64(run.keys.size()) ? 0 : run.killedAt - run.keys[size_t(turned)];
        EXPECT_LE(lostMs, 2000) << "killed at " << run.killedAt << " ms, " << run.keys.size()
                                << " pages turned, " << turned << " saved";
        worstMs = std::max(worstMs, lostMs);
    }
    RecordProperty("worst_lost_ms", static_cast<int>(worstMs));
    std::printf("worst reading lost by a kill: %lld ms\n", static_cast<long long>(worstMs));
}

}  // namespace
