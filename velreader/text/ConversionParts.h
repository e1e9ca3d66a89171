#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

// Large books are converted in parts, each on a thread of its own.

// How many parts to convert `inputSize` bytes in: one per 8 MB, at most one
// per core and never more than eight.
int conversionPartsFor(qsizetype inputSize);

// Runs `convert(k)` for every part k below `parts`, the first on this thread
// and the others on threads of their own (or here, when no thread can be had),
// and returns when all are done.
void convertInParts(size_t parts, const std::function<void(size_t part)>& convert);

// The parts' texts one after another, each given back as soon as it is copied.
QByteArray joinParts(std::vector<QByteArray>& parts);
