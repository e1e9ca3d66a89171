/*
 * Maps encoding kinds to converter names and display labels, and names back to kinds, through one
 * table searched from the top. A name the table lacks becomes an Other encoding that carries the
 * upper-cased name itself, which name() and label() then return.
 */
#include "velreader/text/TextEncoding.h"

namespace {

struct Named {
    TextEncoding::Kind kind;
    const char* name;
    const char* label;
};

// Utf8Bom shares UTF-8's name: the mark is a detail of the file.
constexpr Named kNamed[] = {
    {TextEncoding::Gb18030, "GB18030", "GB18030"},
    {TextEncoding::Utf8, "UTF-8", "UTF-8"},
    {TextEncoding::Utf8Bom, "UTF-8", "UTF-8"},
    {TextEncoding::Utf16Le, "UTF-16LE", "UTF-16LE"},
    {TextEncoding::Utf16Be, "UTF-16BE", "UTF-16BE"},
    {TextEncoding::Big5, "BIG5", "Big5"},
    {TextEncoding::Big5Hkscs, "BIG5-HKSCS", "Big5-HKSCS"},
};

const Named* named(TextEncoding::Kind kind) {
    for (const Named& entry : kNamed) {
        if (entry.kind == kind) {
            return &entry;
        }
    }
    // Reached for Other alone, the one kind without a row.
    return nullptr;
}

}  // namespace

TextEncoding TextEncoding::fromName(const QByteArray& name) {
    const QByteArray upper = name.toUpper();
    // GBK and GB2312 text is GB18030 text.
    if (upper == "GBK" || upper == "GB2312") {
        return Gb18030;
    }
    // The first match wins, so "utf-8" gives Utf8, whose row stands before Utf8Bom's.
    for (const Named& entry : kNamed) {
        if (upper == entry.name) {
            return entry.kind;
        }
    }
    // operator== compares this name, so spellings that differ only in case are equal.
    TextEncoding other(Other);
    other.m_other = upper;
    return other;
}

QByteArray TextEncoding::name() const {
    const Named* entry = named(m_kind);
    return entry ? QByteArray(entry->name) : m_other;
}

QString TextEncoding::label() const {
    const Named* entry = named(m_kind);
    return entry ? QString::fromLatin1(entry->label) : QString::fromLatin1(m_other);
}
