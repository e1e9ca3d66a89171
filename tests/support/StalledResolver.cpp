// A resolver that never answers. Preloaded into a process (LD_PRELOAD), it
// makes every name lookup through getaddrinfo() block for good, as behind a
// DNS server that drops every query; nothing is sent anywhere.
#include <netdb.h>
#include <unistd.h>

extern "C" {

// Tests look for this symbol to see that the shim is in place.
__attribute__((visibility("default"))) int velmora_stalled_resolver = 1;

__attribute__((visibility("default"))) int getaddrinfo(const char*, const char*,
                                                       const struct addrinfo*, struct addrinfo**) {
    for (;;) {
        pause();  // a signal handled on this thread does not end the wait
    }
}
}
