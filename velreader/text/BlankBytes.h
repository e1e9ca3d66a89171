#pragma once

// An ASCII blank (space, tab, line break, vertical tab, form feed): in GBK and
// GB18030 text such a byte is always the character itself, never part of one.
constexpr bool isBlankByte(unsigned char b) {
    return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\v' || b == '\f';
}
