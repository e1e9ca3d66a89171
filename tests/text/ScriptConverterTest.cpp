/*
 * Checks conversion between simplified and traditional Chinese with converters opened by
 * configuration name. convert() has to give the expected text at an unchanged length, so that
 * positions in the source still hold in the result, while convertFreely() may change the length.
 */
#include <gtest/gtest.h>

#include "velreader/text/ScriptConverter.h"

namespace {

TEST(ScriptConverterTest, ConvertsPhrasesAndKeepsEveryLinesLength) {
    ASSERT_GE(ScriptConverter::targets().size(), 5u);  // Debian's data is installed
    const auto traditional = ScriptConverter::open(QStringLiteral("s2t.json"));
    const auto simplified = ScriptConverter::open(QStringLiteral("t2s.json"));
    const auto taiwan = ScriptConverter::open(QStringLiteral("s2twp.json"));
    ASSERT_TRUE(traditional && simplified && taiwan);
    // Opening the same name again must give the very same object, not an equal one. A name that is
    // a path out of the data directory gives null.
    EXPECT_EQ(ScriptConverter::open(QStringLiteral("s2t.json")), traditional);  // kept
    EXPECT_EQ(ScriptConverter::open(QStringLiteral("../../etc/passwd")), nullptr);

    const struct {
        // Borrowed from the handles above, which outlive this table.
        const ScriptConverter* converter;
        QString text;
        QString shown;
    } cases[] = {
        {traditional.get(), QStringLiteral("第一章 风起云涌\n头发长了，发财了"),
         QStringLiteral("第一章 風起雲湧\n頭髮長了，發財了")},
        {simplified.get(), QStringLiteral("第二章 書與劍\r\n"),
         QStringLiteral("第二章 书与剑\r\n")},
        // "U盘" is "隨身碟" in Taiwan: a phrase of another length. Its line
        // goes character by character; the next line keeps its phrases.
        {taiwan.get(), QStringLiteral("插上U盘\n鼠标和软件"),
         QStringLiteral("插上U盤\n滑鼠和軟體")},
        {traditional.get(), QStringLiteral("𠀀四字节与空行\n\n"),
         QStringLiteral("𠀀四字節與空行\n\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.converter->convert(c.text), c.shown);
        EXPECT_EQ(c.converter->convert(c.text).size(), c.text.size());
    }
    // Without the length rule the phrase is used: U盘 has two characters and 隨身碟 three, so four
    // characters become five.
    EXPECT_NE(taiwan->convertFreely(QStringLiteral("插上U盘")).size(),
              QStringLiteral("插上U盘").size());
    EXPECT_EQ(ScriptConverter::reverseOf(QStringLiteral("s2twp.json")),
              QStringLiteral("tw2sp.json"));
}

}  // namespace
