/*
 * Spreads a large conversion over threads and puts the results back together. The calling thread
 * converts part 0 itself, and joining follows part order, whatever order the threads finish in.
 */
#include "velreader/text/ConversionParts.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "velreader/text/LargeBuffer.h"

namespace {
constexpr qsizetype kConversionPartBytes = 8 * 1024 * 1024;
}  // namespace

int conversionPartsFor(qsizetype inputSize) {
    const auto cores = static_cast<qsizetype>(std::max(1U, std::thread::hardware_concurrency()));
    // On four cores 20 MB gives 2 parts; anything below 16 MB gives 1, which starts no thread.
    return static_cast<int>(
        std::clamp<qsizetype>(inputSize / kConversionPartBytes, 1, std::min<qsizetype>(cores, 8)));
}

void convertInParts(size_t parts, const std::function<void(size_t part)>& convert) {
    std::vector<std::thread> threads;
    for (size_t k = 1; k < parts; ++k) {
        try {
            threads.emplace_back(convert, k);
        } catch (const std::system_error&) {
            convert(k);  // no thread to be had: convert it here
        }
    }
    if (parts > 0) {
        convert(0);
    }
    // Callers' lambdas capture their locals by reference, so no thread may outlive this call.
    for (std::thread& thread : threads) {
        thread.join();
    }
}

QByteArray joinParts(std::vector<QByteArray>& parts) {
    // A single part is moved out, sparing a second buffer and the copy.
    if (parts.size() == 1) {
        return std::move(parts.front());
    }
    qsizetype size = 0;
    for (const QByteArray& part : parts) {
        size += part.size();
    }
    QByteArray out = makeLargeBuffer(size);
    char* dst = out.data();
    for (QByteArray& part : parts) {
        std::memcpy(dst, part.constData(), static_cast<size_t>(part.size()));
        dst += part.size();
        part = QByteArray();
    }
    return out;
}
