#pragma once

#include <cstddef>

// Keeps a read-only file mapping readable when another program truncates the
// file: the kernel would end the process with SIGBUS at the first touch of a
// page past the new end. For a watched range the guard puts a page of zeros
// there instead; faults anywhere else behave as they would without it.
namespace TruncationGuard {

// Starts watching [begin, begin + length); false when no slot is free (the
// caller then copies the file rather than mapping it).
bool watch(const void* begin, std::size_t length);
void unwatch(const void* begin);

}  // namespace TruncationGuard
