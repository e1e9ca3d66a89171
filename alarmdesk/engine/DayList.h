#pragma once

#include <QList>
#include <QStringView>
#include <QtGlobal>

// A stored day list: whole numbers each followed by a comma ("2,4,6,"). Only
// text followed by a comma is an item; an item that does not start with a
// number reads as 0.
class DayList final {
public:
    static DayList parse(QStringView text);
    // How an item, or a number typed into a picker, is read: leading blanks,
    // an optional sign, then digits; anything else ends it. No digits, or a
    // number beyond a billion, reads as 0.
    static int leadingNumber(QStringView piece);

    const QList<int>& items() const { return m_items; }
    // True when some item equals `day`.
    bool contains(int day) const {
        return day >= 0 && day < 64 && (m_mask & (quint64(1) << day)) != 0;
    }

private:
    QList<int> m_items;
    quint64 m_mask = 0;  // bit n: some item is n (items 0-63; larger ones never match a day)
};
