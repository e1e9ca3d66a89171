#include "velreader/text/SentenceCutter.h"

namespace {

bool endsSentence(QChar c) {
    switch (c.unicode()) {
        case u'。':
        case u'！':
        case u'？':
        case u'；':
        case u'…':
        case u'!':
        case u'?':
        case u';':
            return true;
        default:
            return false;
    }
}

bool closes(QChar c) {
    switch (c.unicode()) {
        case u'”':
        case u'’':
        case u'」':
        case u'』':
        case u'）':
        case u'》':
        case u'"':
        case u'\'':
        case u')':
            return true;
        default:
            return false;
    }
}

bool isPause(QChar c) {
    return c == u'，' || c == u'、' || c == u'：' || c == u',' || c == u':';
}

bool isBlankChar(QChar c) {
    return c.isSpace() || c == u'\u3000';
}

// An ASCII full stop ends a sentence before a blank or the end, not inside a
// number (3.14) or a name (www.example.org).
bool isFullStop(const QString& text, qsizetype k) {
    return text[k] == u'.' &&
           (k + 1 == text.size() || isBlankChar(text[k + 1]) || closes(text[k + 1]));
}

}  // namespace

std::vector<SentenceCutter::Sentence> SentenceCutter::cut(const QString& text) {
    std::vector<Sentence> sentences;
    const auto add = [&](qsizetype from, qsizetype to) {
        while (from < to && isBlankChar(text[from])) {
            ++from;
        }
        while (to > from && isBlankChar(text[to - 1])) {
            --to;
        }
        if (to > from) {
            sentences.push_back({from, to - from});
        }
    };
    qsizetype start = 0;
    qsizetype lastPause = -1;  // just after the last pause mark of this sentence
    for (qsizetype k = 0; k < text.size();) {
        const QChar c = text[k];
        if (c == u'\n' || c == u'\r') {
            add(start, k);
            start = ++k;
            lastPause = -1;
            continue;
        }
        if (endsSentence(c) || isFullStop(text, k)) {
            qsizetype end = k + 1;
            // Runs of marks (！？, ……) and the quotes closing after them.
            while (end < text.size() && (endsSentence(text[end]) || text[end] == u'.')) {
                ++end;
            }
            while (end < text.size() && closes(text[end])) {
                ++end;
            }
            add(start, end);
            start = k = end;
            lastPause = -1;
            continue;
        }
        if (isPause(c)) {
            lastPause = k + 1;
        }
        ++k;
        if (k - start >= kLongest) {
            // Too long to read as one: at the last pause, else here (never
            // between the halves of a surrogate pair).
            qsizetype cutAt = lastPause > start ? lastPause : k;
            if (cutAt < text.size() && text[cutAt].isLowSurrogate()) {
                ++cutAt;
            }
            add(start, cutAt);
            start = k = cutAt;
            lastPause = -1;
        }
    }
    add(start, text.size());
    return sentences;
}
