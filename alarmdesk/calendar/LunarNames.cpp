/*
 * Turns lunar year, month and day numbers into Chinese text, one at a time or as ready-made month
 * and day lists. The single names are mostly cut out of character strings by position, so the
 * order of the characters is the data. The lists are built on first use and shared by reference
 * afterwards.
 */
#include "alarmdesk/calendar/CCalendar.h"

namespace {

const QString kStems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
const QString kBranches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
const QString kAnimals = QStringLiteral("鼠牛虎兔龙蛇马羊猴鸡狗猪");
const QString kMonthChars = QStringLiteral("正二三四五六七八九十");
const QString kDayFirstParts = QStringLiteral("初十廿三");
const QString kDaySecondParts = QStringLiteral("一二三四五六七八九十");

// C++ gives -1 % 10 as -1; adding b and reducing again makes it 9, so years below 4 still give a
// valid index.
int positiveMod(int a, int b) {
    return ((a % b) + b) % b;
}

}  // namespace

QString CCalendar::YearName(int lunarYear) {
    // Year 4 opens both cycles. For 2024, 2020 gives stem 0 and branch 4: 甲辰 龙年(2024).
    const int stem = positiveMod(lunarYear - 4, 10);
    const int branch = positiveMod(lunarYear - 4, 12);
    return kStems.mid(stem, 1) + kBranches.mid(branch, 1) + u' ' + kAnimals.mid(branch, 1) +
           QStringLiteral("年(%1)").arg(lunarYear);
}

QString CCalendar::MonthName(int lunarMonth) {
    if (lunarMonth >= 1 && lunarMonth <= 10) {
        // The result starts with padding, which the entries of lunarMonthNames lack.
        return QChar(0x3000) + kMonthChars.mid(lunarMonth - 1, 1) + QStringLiteral("月");
    }
    if (lunarMonth == 11) {
        return QStringLiteral("  十一月");
    }
    if (lunarMonth == 12) {
        return QStringLiteral("  十二月");
    }
    return {};
}

QString CCalendar::DayName(int lunarDay) {
    // The formula at the end would give 十十 for 20 and 廿十 for 30; day 21 gives indexes 2 and 0, 廿一.
    if (lunarDay == 20) {
        return QStringLiteral("二十");
    }
    if (lunarDay == 30) {
        return QStringLiteral("三十");
    }
    if (lunarDay < 1 || lunarDay > 30) {
        return {};
    }
    return kDayFirstParts.mid((lunarDay - 1) / 10, 1) + kDaySecondParts.mid((lunarDay - 1) % 10, 1);
}

const QStringList& CCalendar::lunarMonthNames() {
    static const QStringList names = {
        QStringLiteral("正月"), QStringLiteral("二月"),   QStringLiteral("三月"),
        QStringLiteral("四月"), QStringLiteral("五月"),   QStringLiteral("六月"),
        QStringLiteral("七月"), QStringLiteral("八月"),   QStringLiteral("九月"),
        QStringLiteral("十月"), QStringLiteral("十一月"), QStringLiteral("腊月"),
    };
    return names;
}

// The picker names each day as DayName does (二十 for day 20, 廿 from 21 to 29).
const QStringList& CCalendar::lunarDayNames() {
    static const QStringList names = [] {
        QStringList list;
        for (int day = 1; day <= 30; ++day) {
            list << DayName(day);
        }
        return list;
    }();
    return names;
}
