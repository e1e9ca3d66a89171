// An iCalendar file: the text check, libical's reading and the mapping of
// every item onto task rows with the editors' checks. A row the editors would
// save is written out again and must read back as the same row.
#include <QTime>

#include "alarmdesk/ical/CalendarReader.h"
#include "alarmdesk/ical/CalendarWriter.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "fuzz/support/FuzzApplication.h"

using namespace velmora::ical;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > std::size_t(kMaxCalendarBytes)) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const CalendarRead read = readCalendar(bytes, QTime(9, 0));
    FUZZ_CHECK(read.error.isEmpty() || read.items.isEmpty());
    const WallTime now = WallTime::fromParts(2026, 3, 1, 10, 0, 0);
    for (const CalendarItem& item : read.items) {
        // Each item maps to a row or says why not.
        FUZZ_CHECK(item.row.has_value() == item.reason.isEmpty());
        if (!item.row || !item.row->refusal(now).isEmpty()) {
            continue;
        }
        const CalendarRead back = readCalendar(writeCalendar({{1, *item.row}}, now), QTime(9, 0));
        FUZZ_CHECK(back.error.isEmpty() && back.items.size() == 1);
        FUZZ_CHECK(back.items.constFirst().row.has_value());
        FUZZ_CHECK(*back.items.constFirst().row == *item.row);
    }
    return 0;
}
