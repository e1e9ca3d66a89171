#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace velmora::test {

// Every character of one Unicode plane (surrogates left out) and what the
// project's GB18030 encoders must make of it: glibc's iconv bytes, one
// character at a time, or the shared fallback code where iconv has none.
struct Gb18030Reference {
    QString text;
    QByteArray expected;
    std::vector<char32_t> chars;
    std::vector<qsizetype> ends;          // end of each character's bytes in `expected`
    std::vector<char32_t> unconvertible;  // characters iconv has no code for

    static Gb18030Reference plane(int plane);

    // "" when `actual` equals `expected`, else the first character it gets
    // wrong, with both byte sequences.
    std::string firstDifference(const QByteArray& actual) const;
};

}  // namespace velmora::test
