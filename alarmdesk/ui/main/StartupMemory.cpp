#include "alarmdesk/ui/main/StartupMemory.h"

#include <cstdlib>  // defines __GLIBC__ with the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "alarmdesk/store/ClockStore.h"

void releaseStartupMemory(ClockStore& store) {
    store.ReleaseCache();
#if defined(__GLIBC__)
    // Freed pages amid the heap stay resident until trimmed.
    malloc_trim(0);
#endif
}
