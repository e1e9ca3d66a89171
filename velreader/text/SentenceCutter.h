#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// Cuts text into the sentences read aloud one at a time. A sentence ends
// after 。！？；… (and their ASCII forms, a full stop only before a blank or
// the end, never inside a number), together with the closing quotes and
// brackets right after it, and at every line break. A sentence longer than
// kLongest characters is cut at its last pause mark (，、：,) before that
// length, or at that length when it has none. Blank pieces are no sentences.
class SentenceCutter final {
public:
    static constexpr qsizetype kLongest = 120;

    struct Sentence {
        qsizetype start = 0;   // first character in the text
        qsizetype length = 0;  // characters, blanks around it excluded
    };

    static std::vector<Sentence> cut(const QString& text);
};
