#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "velreader/rack/EncodingStore.h"

namespace {

// A book is known by its key; only when its file cannot be read (no key) by
// the path it was last opened at. Choices last across runs.
TEST(EncodingStoreTest, ABooksChoiceIsFoundByItsKeyAndLastsAcrossRuns) {
    QTemporaryDir dir;
    const QString path = EncodingStore::pathBeside(dir.filePath(QStringLiteral("bookrack.rack")));
    {
        EncodingStore store(path);
        EXPECT_EQ(store.load(), EncodingStore::LoadState::Missing);
        store.setEncoding("aa", QStringLiteral("/书/甲.txt"), "BIG5");
        store.setEncoding("bb", QStringLiteral("/书/乙.txt"), "UTF-16LE");
        store.setEncoding("cc", QStringLiteral("/书/丙.txt"), "GB18030");
        store.setEncoding("cc", QStringLiteral("/书/丙.txt"), {});  // detected again
        store.setEncoding("bb", QStringLiteral("/新/乙.txt"), "UTF-16BE");
        ASSERT_TRUE(store.save());
    }
    EncodingStore store(path);
    ASSERT_EQ(store.load(), EncodingStore::LoadState::Loaded);
    EXPECT_EQ(store.encodingFor("aa", QStringLiteral("/别处/甲.txt")), QByteArray("BIG5"));
    EXPECT_EQ(store.encodingFor("bb", {}), QByteArray("UTF-16BE"));
    EXPECT_EQ(store.encodingFor("cc", QStringLiteral("/书/丙.txt")), QByteArray());
    EXPECT_EQ(store.encodingFor({}, QStringLiteral("/新/乙.txt")), QByteArray("UTF-16BE"));
    // Another book at a path a chosen one was at: its own key decides.
    EXPECT_EQ(store.encodingFor("dd", QStringLiteral("/书/甲.txt")), QByteArray());

    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(R"({"format":"velReader encodings","version":1,"books":[{"key":"aa"}]})");
    damaged.close();
    EXPECT_EQ(store.load(), EncodingStore::LoadState::Damaged);
    EXPECT_TRUE(QFile::exists(store.movedTo()));
    EXPECT_EQ(store.encodingFor("aa", {}), QByteArray());
}

}  // namespace
