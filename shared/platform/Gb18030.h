#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::platform {

// GB18030 (a superset of GBK that round-trips every Unicode character) for the
// places where bytes count: record fields, byte-counted text rules.
QByteArray toGb18030(const QString& text);
QString fromGb18030(const QByteArray& bytes);

// Number of bytes `text` takes in GB18030.
qsizetype gb18030Length(const QString& text);

// Length in bytes of the GB18030 character that starts at `data[pos]`, judged
// from the lead bytes (1, 2 or 4). A malformed or cut sequence counts as 1.
int gb18030CharLength(const char* data, qsizetype size, qsizetype pos);

// The longest prefix of `bytes` of at most `maxBytes` bytes that does not end
// inside a multi-byte character.
QByteArray gb18030Prefix(const QByteArray& bytes, qsizetype maxBytes);

}  // namespace velmora::platform
