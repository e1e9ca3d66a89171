#pragma once

#include <QtGlobal>

#include <algorithm>
#include <thread>

// Books this large are converted in parts, each on a thread of its own.
inline constexpr qsizetype kConversionPartBytes = 8 * 1024 * 1024;

// How many parts to convert `inputSize` bytes in: one per 8 MB, at most one
// per core and never more than eight.
inline int conversionPartsFor(qsizetype inputSize) {
    const auto cores = static_cast<qsizetype>(std::max(1U, std::thread::hardware_concurrency()));
    return static_cast<int>(
        std::clamp<qsizetype>(inputSize / kConversionPartBytes, 1, std::min<qsizetype>(cores, 8)));
}
