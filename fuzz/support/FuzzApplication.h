#pragma once

#include <cstddef>
#include <cstdint>

// The entry points libFuzzer (or the corpus replay main) calls.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace velmora::fuzz {

// The Qt application object a target needs, made once per process. The GUI
// one uses the offscreen platform unless QT_QPA_PLATFORM says otherwise.
void ensureCoreApplication();
void ensureGuiApplication();

// Stops the process with a report when a target's own check fails: libFuzzer
// and the replay main both take the abort as a finding.
[[noreturn]] void fail(const char* what);

}  // namespace velmora::fuzz

#define FUZZ_CHECK(condition)                                   \
    do {                                                        \
        if (!(condition)) {                                     \
            ::velmora::fuzz::fail("check failed: " #condition); \
        }                                                       \
    } while (false)
