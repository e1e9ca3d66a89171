#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <utility>
#include <vector>

#include "shared/platform/AtomicFile.h"

namespace velmora::platform {

// A small INI file with the semantics desktop settings files have always had:
// `[section]` headers, `key=value` lines, names compared without regard to
// case, values trimmed, `;` and `#` lines kept as comments. Keys before the
// first header belong to the empty section. The file is read once at
// construction and written whole, atomically, by save().
//
// Only a regular file of at most kMaxFileBytes is read. Anything else (a
// device, a pipe, a file over the cap) is reported once, read as empty, and
// never written over: save() then refuses, so the user's file stays as it is.
class IniFile {
public:
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // No settings and no file.
    IniFile() = default;
    explicit IniFile(QString path);
    // The settings held in `contents`, as if read from a file at `path`.
    static IniFile fromBytes(QByteArrayView contents, QString path = QString());

    const QString& path() const { return m_path; }
    // Why the file was not read (and will not be written); empty when it was.
    const QString& refusal() const { return m_refusal; }

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key,
                  const QString& defaultValue = QString()) const;
    // Leading optional sign and digits of the value; `defaultValue` when the key
    // is absent, 0 when the value does not start with a number.
    int intValue(const QString& section, const QString& key, int defaultValue) const;

    void setValue(const QString& section, const QString& key, const QString& value);
    void setValue(const QString& section, const QString& key, int value);
    void remove(const QString& section, const QString& key);

    // The file's text as save() writes it.
    QByteArray toBytes() const;
    WriteResult save() const;

    // The file at `path` read once and kept while it stays unchanged on disk
    // (same inode, size and modification time); save() of the same path
    // drops it. For settings read at every call of a hot path.
    static IniFile cached(const QString& path);

private:
    struct Line {
        QString key;    // empty for a comment or blank line
        QString value;  // the raw text for a comment line
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };
    // A key line: its section's index and its folded key.
    using KeyName = std::pair<size_t, QString>;

    void parse(QByteArrayView contents);
    const Line* find(const QString& section, const QString& key) const;
    size_t sectionIndexFor(const QString& section);

    QString m_path;
    QString m_refusal;
    std::vector<Section> m_sections;
    // Names folded for comparison without regard to case. One index for the
    // keys of every section: a file of many small sections costs no table each.
    // Both hold a position + 1, so that 0 is a name just added.
    QHash<QString, size_t> m_sectionIndex;  // -> position in `m_sections`
    QHash<KeyName, size_t> m_keyIndex;      // -> position in its section's `lines`
};

}  // namespace velmora::platform
