#include "alarmdesk/ui/main/StartupMemory.h"

#include <QSqlQuery>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "alarmdesk/store/ClockStore.h"

void releaseStartupMemory(ClockStore& store) {
    QSqlQuery(store.connection()).exec(QStringLiteral("PRAGMA shrink_memory"));
#if defined(__GLIBC__)
    // Freed pages amid the heap stay resident until trimmed.
    malloc_trim(0);
#endif
}
