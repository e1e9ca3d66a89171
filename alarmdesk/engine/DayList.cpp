/*
 * Parses a comma-terminated day list into the items in their stored order plus a bit mask for
 * quick lookup. For "2,4,6," the items are 2, 4 and 6 and the mask is 84 (4 + 16 + 64).
 */
#include "alarmdesk/engine/DayList.h"

int DayList::leadingNumber(QStringView piece) {
    qsizetype i = 0;
    while (i < piece.size() && piece[i].isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < piece.size() && (piece[i] == u'-' || piece[i] == u'+')) {
        negative = piece[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
        value = value * 10 + (piece[i].unicode() - u'0');
        // Tested after each digit, so value cannot overflow however long the digits run, and the
        // result fits an int.
        if (value > 1'000'000'000) {
            return 0;  // far beyond any day
        }
    }
    return int(negative ? -value : value);
}

DayList DayList::parse(QStringView text) {
    DayList list;
    qsizetype start = 0;
    for (qsizetype comma = text.indexOf(u','); comma >= 0; comma = text.indexOf(u',', start)) {
        const int day = leadingNumber(text.mid(start, comma - start));
        list.m_items.append(day);
        // Shifting by a negative count or by 64 and more is undefined, so such days stay in the
        // items only.
        if (day >= 0 && day < 64) {
            list.m_mask |= quint64(1) << day;
        }
        start = comma + 1;
    }
    return list;
}
