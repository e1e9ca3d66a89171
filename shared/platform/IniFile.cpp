#include "shared/platform/IniFile.h"

#include <QFile>

namespace velmora::platform {

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {
    m_sections.push_back(Section{});
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    Section* current = &m_sections.front();
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toString();
            current = &sectionFor(name);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#') || eq <= 0) {
            if (!line.isEmpty()) {
                current->lines.push_back(Line{QString(), line.toString()});
            }
            continue;
        }
        const QString key = line.left(eq).trimmed().toString();
        const QString value = line.mid(eq + 1).trimmed().toString();
        bool replaced = false;
        for (Line& existing : current->lines) {
            if (!existing.key.isEmpty() && sameName(existing.key, key)) {
                existing.value = value;  // the last of duplicated keys wins
                replaced = true;
            }
        }
        if (!replaced) {
            current->lines.push_back(Line{key, value});
        }
    }
}

const IniFile::Line* IniFile::find(const QString& section, const QString& key) const {
    for (const Section& s : m_sections) {
        if (!sameName(s.name, section)) {
            continue;
        }
        for (const Line& line : s.lines) {
            if (!line.key.isEmpty() && sameName(line.key, key)) {
                return &line;
            }
        }
    }
    return nullptr;
}

IniFile::Section& IniFile::sectionFor(const QString& section) {
    for (Section& s : m_sections) {
        if (sameName(s.name, section)) {
            return s;
        }
    }
    m_sections.push_back(Section{section, {}});
    return m_sections.back();
}

bool IniFile::contains(const QString& section, const QString& key) const {
    return find(section, key) != nullptr;
}

QString IniFile::value(const QString& section, const QString& key,
                       const QString& defaultValue) const {
    const Line* line = find(section, key);
    return line ? line->value : defaultValue;
}

int IniFile::intValue(const QString& section, const QString& key, int defaultValue) const {
    const Line* line = find(section, key);
    if (!line) {
        return defaultValue;
    }
    const QString& v = line->value;
    qsizetype end = 0;
    if (end < v.size() && (v[end] == u'-' || v[end] == u'+')) {
        ++end;
    }
    while (end < v.size() && v[end].isDigit() && v[end].unicode() < 128) {
        ++end;
    }
    bool ok = false;
    const int number = v.left(end).toInt(&ok);
    return ok ? number : 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    Section& s = sectionFor(section);
    for (Line& line : s.lines) {
        if (!line.key.isEmpty() && sameName(line.key, key)) {
            line.value = value;
            return;
        }
    }
    s.lines.push_back(Line{key, value});
}

void IniFile::setValue(const QString& section, const QString& key, int value) {
    setValue(section, key, QString::number(value));
}

void IniFile::remove(const QString& section, const QString& key) {
    for (Section& s : m_sections) {
        if (!sameName(s.name, section)) {
            continue;
        }
        std::erase_if(s.lines, [&](const Line& line) {
            return !line.key.isEmpty() && sameName(line.key, key);
        });
    }
}

WriteResult IniFile::save() const {
    QString text;
    for (const Section& s : m_sections) {
        if (s.name.isEmpty() && s.lines.empty()) {
            continue;
        }
        if (!s.name.isEmpty()) {
            if (!text.isEmpty()) {
                text += u'\n';
            }
            text += u'[' + s.name + QStringLiteral("]\n");
        }
        for (const Line& line : s.lines) {
            text += line.key.isEmpty() ? line.value : line.key + u'=' + line.value;
            text += u'\n';
        }
    }
    return writeFileAtomically(m_path, text.toUtf8());
}

}  // namespace velmora::platform
