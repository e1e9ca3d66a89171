#pragma once

#include <QString>
#include <vector>

#include "shared/platform/AtomicFile.h"

namespace velmora::platform {

// A small INI file with the semantics desktop settings files have always had:
// `[section]` headers, `key=value` lines, names compared without regard to
// case, values trimmed, `;` and `#` lines kept as comments. Keys before the
// first header belong to the empty section. The file is read once at
// construction and written whole, atomically, by save().
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key,
                  const QString& defaultValue = QString()) const;
    // Leading optional sign and digits of the value; `defaultValue` when the key
    // is absent, 0 when the value does not start with a number.
    int intValue(const QString& section, const QString& key, int defaultValue) const;

    void setValue(const QString& section, const QString& key, const QString& value);
    void setValue(const QString& section, const QString& key, int value);
    void remove(const QString& section, const QString& key);

    WriteResult save() const;

private:
    struct Line {
        QString key;    // empty for a comment or blank line
        QString value;  // the raw text for a comment line
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    const Line* find(const QString& section, const QString& key) const;
    Section& sectionFor(const QString& section);

    QString m_path;
    std::vector<Section> m_sections;
};

}  // namespace velmora::platform
