#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::test {

// Lines of the generated test books; every one is unique, so a test can tell
// exactly which lines a view shows.
inline QString titleOf(int chapter) {
    return QStringLiteral("第%1章 标题%1").arg(chapter);
}

inline QString bodyLine(int chapter, int line) {
    return QStringLiteral("正文%1-%2，这是一行用来测试翻页的文字。").arg(chapter).arg(line);
}

// A book in UTF-8 with `eol` line ends (CR LF unless told): a leading line
// break, then `chapters` chapters of a title line and `lines` body lines each.
inline QByteArray bookBytes(int chapters, int lines, const QString& eol = QStringLiteral("\r\n")) {
    QString text = eol;
    for (int c = 1; c <= chapters; ++c) {
        text += titleOf(c) + eol;
        for (int l = 1; l <= lines; ++l) {
            text += bodyLine(c, l) + eol;
        }
    }
    return text.toUtf8();
}

}  // namespace velmora::test
