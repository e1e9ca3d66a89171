#pragma once

#include <QtGlobal>

#include <array>
#include <span>
#include <utility>

// What the system converter makes of each character, as GB18030 bytes packed
// big-endian into a number (below 0x100 one byte, below 0x10000 two, else
// four): every character of the Basic Multilingual Plane ('?' for the
// surrogates), and the few characters of the other planes that it gives
// two-byte codes instead of GB18030's linear four-byte rule. The build makes
// the table (MakeGb18030Table.cpp) with the system's iconv.
struct Gb18030Table {
    std::array<quint32, 0x10000> bmp;
    std::span<const std::pair<char32_t, quint32>> supplementary;
};

extern const Gb18030Table kGb18030Table;
