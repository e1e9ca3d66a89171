/*
 * Checks how TextPieces divides a byte range of a text into consecutive pieces that end after line
 * breaks where possible and between characters otherwise. cut() builds the pieces with tiny
 * limits, so that texts of a few dozen bytes already get divided, and returns their bytes. A
 * second test looks pieces up by position.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "shared/platform/Gb18030.h"
#include "velreader/text/TextPieces.h"

namespace {

using velmora::platform::toGb18030;

// The pieces as byte strings.
QList<QByteArray> cut(const QByteArray& text, qint32 first, qint32 end, qint32 boundary) {
    const TextPieces pieces(text, first, end, boundary, /*wholeBytes=*/16, /*pieceBytes=*/8);
    QList<QByteArray> parts;
    for (int k = 0; k < pieces.count(); ++k) {
        // end(k) is exclusive, and both ends are offsets into the whole text, not into the range.
        parts.append(text.mid(pieces.start(k), pieces.end(k) - pieces.start(k)));
    }
    return parts;
}

TEST(TextPiecesTest, LongRangesAreCutAfterLineBreaks) {
    // Lines start at 0, 10, 20 and 30. A piece of 8 bytes from 0 would stop inside the first line,
    // so it runs on to 10. With a boundary at 4 the second piece reaches 12, inside the second
    // line, and so runs on to 20.
    const QByteArray lf = "aaaaaaaaa\nbbbbbbbbb\nccccccccc\nddd\n";
    const QByteArray crlf = "aaaaaaaaaa\r\nbbbbbbbbbb\r\ncccccccccc\r\n";
    const QByteArray cr = "aaaaaaaaaa\rbbbbbbbbbb\rcccccccccc\r";
    // The single-byte x shifts the two-byte characters to odd offsets, so a cut at exactly 8 would
    // split one; the first piece therefore ends at 9.
    const QByteArray longLine = toGb18030(QStringLiteral("x甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未"));
    const struct {
        const char* name;
        QByteArray text;
        qint32 first, end, boundary;
        QList<QByteArray> pieces;
    } cases[] = {
        {"short range whole", "abc\ndef\n", 0, 8, 0, {"abc\ndef\n"}},
        {"empty range", "abc", 1, 1, 1, {}},
        {"LF", lf, 0, qint32(lf.size()), 0, {"aaaaaaaaa\n", "bbbbbbbbb\n", "ccccccccc\n", "ddd\n"}},
        {"CR LF kept together",
         crlf,
         0,
         qint32(crlf.size()),
         0,
         {"aaaaaaaaaa\r\n", "bbbbbbbbbb\r\n", "cccccccccc\r\n"}},
        {"lone CR", cr, 0, qint32(cr.size()), 0, {"aaaaaaaaaa\r", "bbbbbbbbbb\r", "cccccccccc\r"}},
        {"boundary starts a piece",
         lf,
         0,
         qint32(lf.size()),
         4,
         {"aaaa", "aaaaa\nbbbbbbbbb\n", "ccccccccc\n", "ddd\n"}},
        {"range inside the text", lf, 10, 34, 10, {"bbbbbbbbb\n", "ccccccccc\n", "ddd\n"}},
        // 37 bytes without a break: cut into pieces of 8, each moved on to
        // the end of the character that its last byte lies in; a rest of
        // less than a piece and a half stays whole.
        {"long paragraph cut between characters",
         longLine,
         0,
         qint32(longLine.size()),
         0,
         {longLine.first(9), longLine.sliced(9, 8), longLine.sliced(17, 8), longLine.sliced(25)}},
        // A break within four pieces' worth ends the piece there.
        {"long paragraph kept whole up to its break",
         QByteArray(30, 'a') + "\nb",
         0,
         32,
         0,
         {QByteArray(30, 'a') + "\n", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut(c.text, c.first, c.end, c.boundary), c.pieces) << c.name;
    }
}

TEST(TextPiecesTest, PieceAtFindsTheHoldingPiece) {
    const QByteArray lf = "aaaaaaaaa\nbbbbbbbbb\nccccccccc\nddd\n";
    const TextPieces pieces(lf, 0, qint32(lf.size()), 0, 16, 8);
    ASSERT_EQ(pieces.count(), 4);
    EXPECT_EQ(pieces.pieceAt(0), 0);
    // The pieces are 0-10, 10-20, 20-30 and 30-34, ends exclusive: 19 is the last byte of piece 1
    // and 20 the first of piece 2.
    EXPECT_EQ(pieces.pieceAt(19), 1);
    EXPECT_EQ(pieces.pieceAt(20), 2);
    // Positions outside the range give the nearest piece instead of an error.
    EXPECT_EQ(pieces.pieceAt(1000), 3);
    EXPECT_EQ(pieces.pieceAt(-5), 0);
    EXPECT_FALSE(pieces.isWhole());
}

}  // namespace
