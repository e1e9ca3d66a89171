#include "velreader/view/RuleScanner.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

#include "shared/platform/Gb18030.h"
#include "velreader/view/LineDecoder.h"

namespace {

constexpr qsizetype kOpeningTitleBytes = 20;
// Lines looked at between two looks at the clock: a runaway expression may
// spend its whole match limit (tens of milliseconds) on each line.
constexpr int kLinesPerCheck = 4;

bool isBlank(char b) {
    return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\v' || b == '\f';
}

QRegularExpression compile(const QString& pattern) {
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// The opening chapter's title: its first line that is not blank, up to as
// many bytes as the built-in rule takes (a NUL ends it early).
QByteArray openingTitle(QByteArrayView text) {
    qsizetype k = 0;
    while (k < text.size() && isBlank(text[k])) {
        ++k;
    }
    QByteArrayView head = text.sliced(k).first(std::min(kOpeningTitleBytes, text.size() - k));
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == '\r' || head[i] == '\n' || head[i] == '\0') {
            head = head.first(i);
            break;
        }
    }
    return head.toByteArray();
}

// The GB18030 bytes every matching line starts with, when the rule begins
// with ^ and a plain character (as most rules do: ^第, ^Chapter): lines that
// start otherwise need not be decoded or matched at all.
QByteArray requiredStart(const QString& pattern) {
    static const QString kSpecial = QStringLiteral("\\.[](){}*+?|^$#");
    if (pattern.size() < 2 || pattern[0] != u'^' || kSpecial.contains(pattern[1]) ||
        pattern[1].isSurrogate()) {
        return {};
    }
    // An alternative (^a|b) need not start the line at all.
    if (pattern.contains(u'|')) {
        return {};
    }
    // A quantifier after it would make the character optional.
    if (pattern.size() > 2 && QStringLiteral("*?{").contains(pattern[2])) {
        return {};
    }
    return velmora::platform::toGb18030(pattern.mid(1, 1));
}

}  // namespace

QString RuleScanner::check(const QString& pattern) {
    if (pattern.trimmed().isEmpty()) {
        return QStringLiteral("规则不能为空");
    }
    const QRegularExpression expression = compile(pattern);
    if (!expression.isValid()) {
        return QStringLiteral("规则有误（第%1个字符）：%2")
            .arg(expression.patternErrorOffset() + 1)
            .arg(expression.errorString());
    }
    if (expression.match(QString()).hasMatch()) {
        return QStringLiteral("规则会匹配空行，请写得更具体些");
    }
    return {};
}

RuleScanner::Result RuleScanner::scan(QByteArrayView text, const QString& pattern,
                                      std::chrono::steady_clock::time_point deadline,
                                      const std::atomic_bool* cancel) {
    Result result;
    result.error = check(pattern);
    if (!result.error.isEmpty()) {
        return result;
    }
    const QRegularExpression expression = compile(pattern);
    expression.optimize();
    const QByteArray lead = requiredStart(pattern);

    const qsizetype size = text.size();
    const auto textLen = static_cast<qint32>(size);
    const char* data = text.data();
    std::vector<ChapterRec> chapters;
    qint32 previousStart = 0;
    QString line;
    int sinceCheck = 0;
    // The next CR and LF at or after the line's start, found once each: a
    // book without one of them must not be searched to its end per line.
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    const auto next = [&](qsizetype from, char byte) {
        const void* hit = std::memchr(data + from, byte, static_cast<size_t>(size - from));
        return hit ? static_cast<const char*>(hit) - data : size;
    };
    for (qsizetype start = 0; start < size;) {
        if (nextCr < start) {
            nextCr = next(start, '\r');
        }
        if (nextLf < start) {
            nextLf = next(start, '\n');
        }
        const qsizetype end = std::min(nextCr, nextLf);
        const qsizetype length = end - start;
        if (length > 0 && length <= kMaxTitleBytes && text.sliced(start, length).startsWith(lead)) {
            LineDecoder::decode(text.sliced(start, length), line);
            if (expression.match(line).hasMatch()) {
                const auto at = static_cast<qint32>(start);
                if (chapters.empty() && at > 0) {
                    chapters.push_back({1, 0, 0, textLen, openingTitle(text)});
                }
                if (!chapters.empty()) {
                    chapters.back().nEnd = at;
                    previousStart = chapters.back().nStart;
                }
                chapters.push_back({static_cast<qint32>(chapters.size() + 1), at, previousStart,
                                    textLen, text.sliced(start, length).toByteArray()});
                ++result.titles;
            }
        }
        start = end + 1;
        if (start < size && data[end] == '\r' && data[start] == '\n') {
            ++start;
        }
        // The flag is cheap to read; the clock is read less often.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.state = State::Cancelled;
            return result;
        }
        if (++sinceCheck == kLinesPerCheck) {
            sinceCheck = 0;
            if (std::chrono::steady_clock::now() > deadline) {
                result.state = State::TimedOut;
                return result;
            }
        }
    }
    if (chapters.empty() && size > 0) {
        chapters.push_back({1, 0, 0, textLen, openingTitle(text)});
    }
    result.table = ChapterTable(std::move(chapters));
    result.state = State::Done;
    return result;
}
