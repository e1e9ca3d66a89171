#pragma once

#include <QString>
#include <QTextDocument>

namespace velmora::test {

// A book name of `length` characters, among them characters outside the
// basic plane (two UTF-16 units each), so a cut between halves would show.
inline QString longChineseName(int length) {
    const QString pieces[] = {QStringLiteral("天"), QStringLiteral("地"), QStringLiteral("𠮷"),
                              QStringLiteral("玄"), QStringLiteral("黄"), QStringLiteral("𩸽")};
    QString name;
    for (int i = 0; i < length; ++i) {
        name += pieces[i % std::size(pieces)];
    }
    return name;
}

// What a tooltip shows, as plain text.
inline QString tooltipShows(const QString& tooltip) {
    if (!Qt::mightBeRichText(tooltip)) {
        return tooltip;
    }
    QTextDocument document;
    document.setHtml(tooltip);
    return document.toPlainText();
}

}  // namespace velmora::test
