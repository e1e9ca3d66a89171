/*
 * Builds synthetic Chinese novels in memory as UTF-8. Both builders append lines from a paragraph
 * source until a byte target is reached, and one of them also puts numbered titles between the
 * chapters. Each call makes its own paragraph source, whose generator starts from a fixed seed, so
 * earlier calls don't change the text. Adding, removing or reordering a random draw changes the
 * text that follows.
 */
#include "bench/reader/BenchSupport.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace velmora::bench {

namespace {

constexpr qsizetype kChapterBytes = 10 * 1000;
constexpr qsizetype kUntitledBytes = 35 * 1000 * 1000;

// A deterministic generator, so every run measures the same book.
class Random {
public:
    quint32 next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 31 bits, as the low bits of such a generator repeat in short
        // cycles.
        return static_cast<quint32>(m_state >> 33);
    }
    // Gives 0 to n - 1; n must be positive, since zero would divide by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<quint32>(n)); }

private:
    quint64 m_state = 20240601;
};

// Paragraphs of common characters, now and then a line that looks like a
// title but is not one.
class Paragraphs {
public:
    void append(QByteArray& text, const char* lineEnd) {
        if (m_random.below(20) == 0) {
            text += m_decoys[m_random.below(int(m_decoys.size()))].toUtf8() + lineEnd;
            return;
        }
        QString line = QStringLiteral("　　");
        const int length = 20 + m_random.below(120);
        for (int i = 0; i < length; ++i) {
            line += m_pool[m_random.below(int(m_pool.size()))];
            if (m_random.below(12) == 0) {
                line += QStringLiteral("，");
            }
        }
        line += QStringLiteral("。");
        text += line.toUtf8() + lineEnd;
    }

private:
    // Picked by QChar, so every character here must fit one UTF-16 unit.
    const QString m_pool = QStringLiteral(
        "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而"
        "过"
        "天去能对小多然于心学么之都好看起发当没成只如事把还用第道想作种开美总从无情己面最女但现前些"
        "所"
        "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活"
        "正感");
    const QStringList m_decoys = {
        QStringLiteral("第二天早上，他很早就起来了。"),      // no chapter word
        QStringLiteral("第一百二十三章的事情谁也不知道。"),  // word beyond 12 bytes
        QStringLiteral("　　第三章还没有写完，他想。"),      // indented
        QStringLiteral("第几次了？她问。"),
    };
    Random m_random;
};

}  // namespace

QByteArray makeNovel(qsizetype bytes) {
    Paragraphs paragraphs;
    QByteArray text;
    text.reserve(bytes + 4096);
    text += QStringLiteral("大漠孤烟\r\n作者：佚名\r\n\r\n").toUtf8();
    // The division drops the remainder: 25,000 bytes give 2 chapters, and anything under 10,000
    // still gives one.
    const auto chapters = static_cast<int>(std::max<qsizetype>(1, bytes / kChapterBytes));
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        text += QStringLiteral("第%1章 风起云涌\r\n").arg(chapter).toUtf8();
        // Measured after the title, and the last paragraph stays whole, so chapters run slightly
        // over.
        const qsizetype end = text.size() + kChapterBytes;
        while (text.size() < end) {
            paragraphs.append(text, "\r\n");
        }
    }
    return text;
}

QByteArray makeUntitledNovel() {
    Paragraphs paragraphs;
    QByteArray text;
    text.reserve(kUntitledBytes + 4096);
    text += QStringLiteral("无题\n").toUtf8();
    while (text.size() < kUntitledBytes) {
        paragraphs.append(text, "\n");
    }
    return text;
}

}  // namespace velmora::bench
