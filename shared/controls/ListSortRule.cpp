/*
 * Orders two cell texts by trying three readings in turn: number, date, then plain text in the
 * user's locale. A special reading applies only when both texts fit it, so "12" against "abc"
 * falls through to the locale comparison. Each path brings its result down to -1, 0 or 1.
 */
#include "shared/controls/ListSortRule.h"

#include <QLocale>
#include <utility>

namespace velmora::controls {

namespace {

// An empty text passes because the loop never runs, and so does a lone "."; numberValue() gives 0
// for both.
bool isNumberText(const QString& text) {
    for (QChar c : text) {
        if (c != u'.' && !(c >= u'0' && c <= u'9')) {
            return false;
        }
    }
    return true;
}

// The value of the longest leading decimal number, as C's atof reads it, but
// independent of the process locale's decimal point.
double numberValue(const QString& text) {
    // Without a dot the inner search gives -1, so the outer one starts at 0 and finds none either.
    // "1.2.3" has its second dot at 3 and is cut to "1.2".
    const qsizetype secondDot = text.indexOf(u'.', text.indexOf(u'.') + 1);
    QString number = secondDot < 0 ? text : text.left(secondDot);
    if (number.startsWith(u'.')) {
        number.prepend(u'0');
    }
    if (number.endsWith(u'.')) {
        number.append(u'0');
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    return ok ? value : 0.0;
}

bool isDateText(const QString& text) {
    if (text.size() != 10) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool ok = (i == 2 || i == 5) ? c == u'/' : (c >= u'0' && c <= u'9');
        if (!ok) {
            return false;
        }
    }
    return true;
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

int compareListTexts(const QString& s1, const QString& s2) {
    if (isNumberText(s1) && isNumberText(s2)) {
        const double a = numberValue(s1);
        const double b = numberValue(s2);
        return (a > b) - (a < b);
    }
    if (isDateText(s1) && isDateText(s2)) {
        // Equal-length digit runs order like their numbers.
        for (const auto& [from, count] : {std::pair{6, 4}, std::pair{3, 2}, std::pair{0, 2}}) {
            const int order =
                QStringView(s1).mid(from, count).compare(QStringView(s2).mid(from, count));
            if (order != 0) {
                return sign(order);
            }
        }
        return 0;
    }
    return sign(QString::localeAwareCompare(s1, s2));
}

}  // namespace velmora::controls
