/*
 * Judges a chapter table by its titles alone and tries the presets when the result looks wrong.
 * judge() decodes the titles, takes a number from each with numberOf() and counts sequence steps
 * and sentence-like titles into a Shape. suggest() compares the Shape of the current table with
 * that of each preset's scan, and keeps the best plausible one.
 */
#include "velreader/text/ChapterRuleAdvisor.h"

#include <QStringView>

#include "velreader/text/RuleScanner.h"

namespace {

// The value of a Chinese numeral digit, or -1.
int chineseDigit(QChar c) {
    // A character's position in this string is its value, so the order matters; indexOf gives the
    // -1 for anything else.
    static const QString kDigits = QStringLiteral("零一二三四五六七八九");
    if (c == u'〇') {
        return 0;
    }
    if (c == u'两') {
        return 2;
    }
    return static_cast<int>(kDigits.indexOf(c));
}

qint64 chineseUnit(QChar c) {
    switch (c.unicode()) {
        case u'十':
            return 10;
        case u'百':
            return 100;
        case u'千':
            return 1000;
        case u'万':
            return 10000;
        default:
            return 0;
    }
}

// 一百二十三 → 123, 二〇一 → 201 (digit by digit when there is no unit).
std::optional<qint64> chineseNumber(QStringView digits) {
    bool units = false;
    for (QChar c : digits) {
        units = units || chineseUnit(c) > 0;
    }
    qint64 total = 0;
    if (!units) {
        for (QChar c : digits) {
            total = total * 10 + chineseDigit(c);
        }
        return total;
    }
    qint64 section = 0;  // below the last 万
    // The digit waiting for its unit, -1 when there is none. 一万二千三百零五: 万 turns 1 into 10000, 千 and
    // 百 bring the section to 2300, 五 replaces the waiting 零, and the sum is 12305.
    qint64 digit = -1;
    for (QChar c : digits) {
        if (const int d = chineseDigit(c); d >= 0) {
            digit = d;
            continue;
        }
        const qint64 unit = chineseUnit(c);
        if (unit == 10000) {
            total = (total + section + std::max<qint64>(digit, 0)) * 10000;
            section = 0;
        } else {
            section += (digit < 0 ? 1 : digit) * unit;  // 十二: a leading 十 is one ten
        }
        digit = -1;
    }
    return total + section + std::max<qint64>(digit, 0);
}

bool isArabic(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

bool isChinese(QChar c) {
    return chineseDigit(c) >= 0 || chineseUnit(c) > 0;
}

// An ASCII full stop is not among the stops, so a title such as "001. 标题" does not count as a
// sentence.
bool readsAsSentence(const QString& title) {
    static const QString kStops = QStringLiteral("，。！？；…,!?;");
    for (QChar c : title) {
        if (kStops.contains(c)) {
            return true;
        }
    }
    return title.size() > 40;
}

}  // namespace

// Reads the first run of numerals only, and a run keeps to one kind: 第3章 十年 gives 3.
std::optional<qint64> ChapterRuleAdvisor::numberOf(const QString& title) {
    const QString text = title.trimmed();
    for (qsizetype k = 0; k < text.size(); ++k) {
        const bool arabic = isArabic(text[k]);
        if (!arabic && !isChinese(text[k])) {
            continue;
        }
        qsizetype end = k;
        while (end < text.size() && (arabic ? isArabic(text[end]) : isChinese(text[end]))) {
            ++end;
        }
        // At most twelve characters are read, which keeps an Arabic number below 10^12, well
        // within qint64.
        const QStringView digits = QStringView(text).sliced(k, std::min<qsizetype>(end - k, 12));
        if (!arabic) {
            return chineseNumber(digits);
        }
        qint64 value = 0;
        for (QChar c : digits) {
            value = value * 10 + (c >= u'０' ? c.unicode() - u'０' : c.unicode() - u'0');
        }
        return value;
    }
    return std::nullopt;
}

bool ChapterRuleAdvisor::Shape::plausible() const {
    if (titles < 2) {
        return false;
    }
    const qsizetype steps = std::max<qsizetype>(numbered - 1, 0);
    // The first numbered title has no predecessor, so n numbered titles make n - 1 steps. Two gaps
    // are always allowed, or one step in twenty if that is more: 101 numbered titles may have 5.
    const qsizetype gaps = steps - inOrder;
    return gaps <= std::max<qsizetype>(2, steps / 20) &&
           sentences <= std::max<qsizetype>(2, titles / 20);
}

ChapterRuleAdvisor::Shape ChapterRuleAdvisor::judge(const ChapterTable& chapters) {
    Shape shape;
    std::optional<qint64> previous;
    const QStringList titles = ChapterRec::titleTexts(chapters.chapters());
    for (const QString& title : titles) {
        ++shape.titles;
        if (readsAsSentence(title)) {
            ++shape.sentences;
        }
        const std::optional<qint64> number = numberOf(title);
        if (!number) {
            continue;
        }
        ++shape.numbered;
        if (previous && *number == *previous + 1) {
            ++shape.inOrder;
        }
        // Follows the number even after a jump, so a missing chapter costs one step: 1, 2, 4, 5
        // has two in order and one gap. Titles without a number leave it alone and do not break
        // the sequence.
        previous = number;
    }
    return shape;
}

std::optional<ChapterRulePreset> ChapterRuleAdvisor::suggest(
    QByteArrayView text, const ChapterTable& current,
    std::chrono::steady_clock::time_point deadline, const std::atomic_bool* cancel) {
    const Shape now = judge(current);
    if (now.plausible()) {
        return std::nullopt;
    }
    std::optional<ChapterRulePreset> best;
    // A preset has to beat the current cut, not merely be plausible; on a tie the earlier preset
    // stays.
    Shape bestShape = now;
    for (const ChapterRulePreset& preset : ChapterRulePresets::all()) {
        const RuleScanner::Result cut = RuleScanner::scan(text, preset.rule, deadline, cancel);
        // The deadline covers all presets together, and an unfinished scan discards even a better
        // preset found before it, as the rest were not compared.
        if (cut.state != RuleScanner::State::Done) {
            return std::nullopt;  // out of time, or stopped
        }
        const Shape shape = judge(cut.table);
        // Numbered titles in order count most; titles without numbers
        // (【…】) count when the shape is still plausible.
        const auto score = [](const Shape& s) { return s.inOrder > 0 ? s.inOrder : s.titles / 2; };
        if (shape.plausible() && score(shape) > score(bestShape)) {
            best = preset;
            bestShape = shape;
        }
    }
    return best;
}
