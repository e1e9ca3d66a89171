/*
 * Saves chapter rules set for single books and as a default, then reads them back through a second
 * store on the same path. It also checks that a file the store cannot accept is moved aside and
 * leaves no rules behind.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "velreader/rack/ChapterRuleStore.h"

namespace {

TEST(ChapterRuleStoreTest, ABooksOwnRuleWinsOverTheDefaultAndBothLastAcrossRuns) {
    QTemporaryDir dir;
    const QString path =
        ChapterRuleStore::pathBeside(dir.filePath(QStringLiteral("bookrack.rack")));
    const QString own = QStringLiteral("^【\\d+】");
    const QString every = QStringLiteral("^Chapter \\d+");
    {
        ChapterRuleStore store(path);
        EXPECT_EQ(store.load(), ChapterRuleStore::LoadState::Missing);
        store.setBookRule("aa", QStringLiteral("/a.txt"), own);
        store.setBookRule("bb", QStringLiteral("/b.txt"), QString());  // built-in, chosen
        store.setBookRule("cc", QStringLiteral("/c.txt"), own);
        store.setDefaultRule(every, "cc");  // c follows the default from now on
        ASSERT_TRUE(store.save());
    }
    ChapterRuleStore store(path);
    ASSERT_EQ(store.load(), ChapterRuleStore::LoadState::Loaded);
    EXPECT_EQ(store.ruleFor("aa"), own);
    // An empty rule counts as a choice, so bb does not fall back to the default as dd does.
    EXPECT_EQ(store.ruleFor("bb"), QString());
    EXPECT_EQ(store.ruleFor("cc"), every);
    EXPECT_EQ(store.ruleFor("dd"), every);
    EXPECT_EQ(store.ruleFor({}), every);
    // The default comes first, and the empty rule is left out.
    EXPECT_EQ(store.rules(), (QStringList{every, own}));

    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(
        R"({"format":"velReader chapter rules","version":1,"rules":[1],"default":"","books":[]})");
    damaged.close();
    EXPECT_EQ(store.load(), ChapterRuleStore::LoadState::Damaged);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(store.movedTo()));
    // Neither the rules loaded before nor a default outlast the failed load.
    EXPECT_EQ(store.ruleFor("aa"), QString());
}

}  // namespace
