#include "velreader/text/RuleScanner.h"

#include <QRegularExpression>

#include <string.h>  // memmem, memrchr
#include <algorithm>
#include <cstring>

#include "shared/platform/Gb18030.h"
#include "velreader/text/BlankBytes.h"
#include "velreader/text/LineDecoder.h"

namespace {

// Lines looked at between two looks at the clock: a runaway expression may
// spend its whole match limit (tens of milliseconds) on each line.
constexpr int kLinesPerCheck = 4;

QRegularExpression compile(const QString& pattern) {
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// The opening chapter's title: its first line that is not blank, up to as
// many bytes as the built-in rule takes (a NUL ends it early).
QByteArray openingTitle(QByteArrayView text) {
    qsizetype k = 0;
    while (k < text.size() && isBlankByte(text[k])) {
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

// Index just past the character class that opens at `k` ('['), or -1.
qsizetype skipClass(const QString& p, qsizetype k) {
    ++k;
    if (k < p.size() && p[k] == u'^') {
        ++k;
    }
    if (k < p.size() && p[k] == u']') {
        ++k;  // a leading ] is a member
    }
    while (k < p.size()) {
        if (p[k] == u'\\') {
            k += 2;
        } else if (p[k] == u'[' && k + 1 < p.size() && p[k + 1] == u':') {
            const qsizetype close = p.indexOf(QStringLiteral(":]"), k + 2);
            if (close < 0) {
                return -1;
            }
            k = close + 2;
        } else if (p[k] == u']') {
            return k + 1;
        } else {
            ++k;
        }
    }
    return -1;
}

// The GB18030 bytes of characters that every match of the rule contains
// outside any group (the 第 and 章 of "\s*第.+章"), those beyond ASCII first:
// lines without all of them need not be decoded or matched. Empty when the
// rule's shape leaves any doubt (alternatives, inline options, quoting).
// The bytes may also occur across two characters of a line; such a line is
// merely matched for nothing.
QList<QByteArray> requiredCharacters(const QString& p) {
    if (p.contains(QStringLiteral("\\Q"))) {
        return {};
    }
    QString found;  // beyond ASCII
    QString ascii;
    int depth = 0;
    for (qsizetype k = 0; k < p.size();) {
        const QChar c = p[k];
        if (c == u'\\') {
            // An escape stands for a class, a reference or a punctuation
            // mark; none is taken. \p{..}, \x{..} and the like end at }.
            qsizetype next = k + 2;
            if (next < p.size() && p[next] == u'{') {
                const qsizetype close = p.indexOf(u'}', next);
                if (close < 0) {
                    return {};
                }
                next = close + 1;
            }
            k = next;
            continue;
        }
        if (c == u'[') {
            k = skipClass(p, k);
            if (k < 0) {
                return {};
            }
            continue;
        }
        if (c == u'(') {
            // Only plain groups and look-arounds: an inline option such as
            // (?i) or (?x) changes what the characters mean.
            if (k + 1 < p.size() && p[k + 1] == u'?') {
                const QChar kind = k + 2 < p.size() ? p[k + 2] : QChar();
                if (kind != u':' && kind != u'=' && kind != u'!' && kind != u'<') {
                    return {};
                }
            }
            ++depth;
            ++k;
            continue;
        }
        if (c == u')') {
            --depth;
            ++k;
            continue;
        }
        if (c == u'{') {
            // A quantifier's bounds are no characters of the line.
            const qsizetype close = p.indexOf(u'}', k);
            if (close < 0) {
                return {};
            }
            k = close + 1;
            continue;
        }
        if (c == u'|') {
            if (depth == 0) {
                return {};
            }
            ++k;
            continue;
        }
        const bool plain =
            !QStringLiteral(".^$*+?{}#").contains(c) && !c.isSurrogate() && !c.isSpace();
        const QChar after = k + 1 < p.size() ? p[k + 1] : QChar();
        const bool optional = after == u'?' || after == u'*' || after == u'{';
        if (depth == 0 && plain && !optional) {
            QString& into = c.unicode() < 0x80 ? ascii : found;
            if (!into.contains(c)) {
                into += c;
            }
        }
        ++k;
    }
    if (depth != 0) {
        return {};
    }
    // A few are enough to pass over nearly every line that is no title.
    constexpr qsizetype kMostLooked = 3;
    QList<QByteArray> needed;
    for (const QChar c : (found + ascii).left(kMostLooked)) {
        needed.append(velmora::platform::toGb18030(QString(c)));
    }
    return needed;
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
    const QList<QByteArray> needed =
        lead.isEmpty() ? requiredCharacters(pattern) : QList<QByteArray>();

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
    // glibc's memmem is many times faster than a byte-wise search for the
    // short needles here.
    const auto find = [&](qsizetype from, const QByteArray& bytes, qsizetype to = -1) {
        const qsizetype until = to < 0 ? size : to;
        const void* hit = memmem(data + from, static_cast<size_t>(until - from), bytes.constData(),
                                 static_cast<size_t>(bytes.size()));
        return hit ? static_cast<const char*>(hit) - data : size;
    };
    const auto hasNeeded = [&](qsizetype from, qsizetype to) {
        return std::all_of(needed.cbegin(), needed.cend(),
                           [&](const QByteArray& bytes) { return find(from, bytes, to) < size; });
    };
    // Where each needed character next occurs: the next line that holds
    // them all is the one holding the farthest of them, and the lines
    // before it are passed over without being walked one by one.
    std::vector<qsizetype> nextNeeded(static_cast<size_t>(needed.size()), -1);
    const auto lineStartOf = [&](qsizetype from, qsizetype at) {
        qsizetype lineStart = from;
        for (const char lineEnd : {'\r', '\n'}) {
            if (const void* hit = memrchr(data + from, lineEnd, static_cast<size_t>(at - from))) {
                lineStart =
                    std::max<qsizetype>(lineStart, static_cast<const char*>(hit) - data + 1);
            }
        }
        return lineStart;
    };
    for (qsizetype start = 0; start < size;) {
        if (!needed.isEmpty()) {
            qsizetype farthest = start;
            for (qsizetype k = 0; k < needed.size(); ++k) {
                qsizetype& hit = nextNeeded[static_cast<size_t>(k)];
                if (hit < start) {
                    hit = find(start, needed[k]);
                }
                farthest = std::max(farthest, hit);
            }
            if (farthest >= size) {
                break;  // no line further on can match
            }
            start = lineStartOf(start, farthest);
        }
        if (nextCr < start) {
            nextCr = next(start, '\r');
        }
        if (nextLf < start) {
            nextLf = next(start, '\n');
        }
        const qsizetype end = std::min(nextCr, nextLf);
        const qsizetype length = end - start;
        if (length > 0 && length <= kMaxTitleBytes && text.sliced(start, length).startsWith(lead) &&
            hasNeeded(start, end)) {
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
