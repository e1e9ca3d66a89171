#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::platform {

// GB18030 (a superset of GBK that round-trips every Unicode character) for the
// places where bytes count: record fields, byte-counted text rules.
//
// Conversion goes through glibc's iconv, whose table has no code for 24
// private-use characters; those take the four-byte codes of
// gb18030FallbackCode(), which fromGb18030() reads back. Everything else is
// byte-identical to iconv. What is not text (an unpaired surrogate, a byte
// that starts no GB18030 character) becomes '?', or U+FFFD when decoding.
QByteArray toGb18030(const QString& text);
QString fromGb18030(const QByteArray& bytes);

// The four-byte code (packed big-endian) of a character iconv cannot encode,
// or 0 for every other character.
quint32 gb18030FallbackCode(char32_t c);
// The character of such a code, or 0 when `code` is not one.
char32_t gb18030FallbackChar(quint32 code);

// Number of bytes `text` takes in GB18030.
qsizetype gb18030Length(const QString& text);

// Length in bytes of the GB18030 character that starts at `data[pos]`, judged
// from the lead bytes (1, 2 or 4). A malformed or cut sequence counts as 1.
int gb18030CharLength(const char* data, qsizetype size, qsizetype pos);

// The longest prefix of `bytes` of at most `maxBytes` bytes that does not end
// inside a multi-byte character.
QByteArray gb18030Prefix(const QByteArray& bytes, qsizetype maxBytes);

}  // namespace velmora::platform
