#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How a book's file was written. The kinds the reader offers by name, plus
// any other encoding the detector knows, carried by its converter name.
class TextEncoding final {
public:
    enum Kind { Gb18030, Utf8, Utf8Bom, Utf16Le, Utf16Be, Big5, Big5Hkscs, Other };

    // Not explicit: a kind stands for its encoding wherever one is wanted.
    TextEncoding(Kind kind = Gb18030) : m_kind(kind) {}  // NOLINT(google-explicit-constructor)
    // An encoding known by the converter name `name` (iconv's spelling, as
    // the detector gives it); one of the named kinds when it is one.
    static TextEncoding fromName(const QByteArray& name);

    Kind kind() const { return m_kind; }
    // iconv's name: "GB18030", "UTF-8", "BIG5", "UTF-16LE", …
    QByteArray name() const;
    // The name shown to the user: "GB18030", "UTF-8", "Big5", "Big5-HKSCS", …
    QString label() const;

    bool operator==(const TextEncoding& other) const {
        return m_kind == other.m_kind && (m_kind != Other || m_other == other.m_other);
    }

private:
    Kind m_kind;
    QByteArray m_other;  // the converter name of an Other encoding
};

// The encoding a book is read in: one chosen by the user, or none to detect it.
using EncodingChoice = std::optional<TextEncoding>;
