/*
 * Checks where SentenceCutter splits text into sentences. It reports each one as a start and
 * length in the source, and sentences() turns these back into strings to compare. One test covers
 * marks, quotes and line breaks, the other what happens when a sentence outgrows kLongest.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "velreader/text/SentenceCutter.h"

namespace {

QStringList sentences(const QString& text) {
    QStringList cut;
    for (const SentenceCutter::Sentence& s : SentenceCutter::cut(text)) {
        // Pieces are taken from the source by position, so blanks between sentences vanish here
        // only if the cutter left them outside its ranges.
        cut.append(text.mid(s.start, s.length));
    }
    return cut;
}

TEST(SentenceCutterTest, CutsAtEndMarksQuotesAndLineBreaks) {
    const struct {
        const char* name;
        QString text;
        QStringList cut;
    } cases[] = {
        {"Chinese marks",
         QStringLiteral("天黑了。他回家了！真的吗？是的；走吧"),
         {QStringLiteral("天黑了。"), QStringLiteral("他回家了！"), QStringLiteral("真的吗？"),
          QStringLiteral("是的；"), QStringLiteral("走吧")}},
        {"runs of marks and ellipses",
         QStringLiteral("什么？！不……不可能。"),
         {QStringLiteral("什么？！"), QStringLiteral("不……"), QStringLiteral("不可能。")}},
        {"quotes close with their sentence",
         QStringLiteral("他说：“走吧。”她没有回答。「好！」"),
         {QStringLiteral("他说：“走吧。”"), QStringLiteral("她没有回答。"),
          QStringLiteral("「好！」")}},
        {"mixed ASCII",
         QStringLiteral("Version 3.14 is out. 好的! OK? www.example.org 见"),
         {QStringLiteral("Version 3.14 is out."), QStringLiteral("好的!"), QStringLiteral("OK?"),
          QStringLiteral("www.example.org 见")}},
        {"line breaks and indents",
         QStringLiteral("　　第一章 风起\r\n\r\n　　正文开始"),
         {QStringLiteral("第一章 风起"), QStringLiteral("正文开始")}},
        {"blank text", QStringLiteral(" \n　\n"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentences(c.text), c.cut);
    }
}

TEST(SentenceCutterTest, AVeryLongSentenceIsCutAtAPauseOrElseAtTheLimit) {
    const QString clause =
        QStringLiteral("他走过长长的街道") + QString(40, u'走') + QStringLiteral("，");
    const QString withPauses = clause.repeated(4) + QStringLiteral("终于到了。");
    const QStringList cut = sentences(withPauses);
    ASSERT_GE(cut.size(), 2);
    // Joined again, the pieces must give the source, so nothing is lost or repeated at a cut.
    EXPECT_EQ(cut.join(QString()), withPauses);
    for (const QString& piece : cut) {
        EXPECT_LE(piece.size(), SentenceCutter::kLongest);
    }
    // The first cut has to fall after a comma, not in the middle of a clause at the limit.
    EXPECT_TRUE(cut.first().endsWith(u'，'));

    // No pause at all, and a character outside the BMP at the cut.
    const QString solid =
        QString(SentenceCutter::kLongest - 1, u'字') + QStringLiteral("𠀀") + QString(10, u'字');
    const QStringList hard = sentences(solid);
    ASSERT_EQ(hard.size(), 2);
    // The limit falls between the two UTF-16 units of 𠀀: kLongest - 1 units come before it. The
    // piece takes the whole pair and ends one unit over the limit, leaving ten characters for the
    // second.
    EXPECT_EQ(hard.first().size(), SentenceCutter::kLongest + 1);
    EXPECT_TRUE(hard.first().endsWith(QStringLiteral("𠀀")));
    EXPECT_EQ(hard.join(QString()), solid);
}

}  // namespace
