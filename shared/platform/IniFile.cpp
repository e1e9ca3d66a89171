/*
 * Turns INI text into ordered sections and lines, answers lookups through two hash indexes over
 * case-folded names, and writes the whole text back. parse() fills the vectors and the indexes
 * together, and setValue() and remove() have to keep them in step, since find() trusts the stored
 * positions. A file refused at construction leaves a reason that makes save() return without
 * writing. cached() keeps parsed files in one process-wide map under a mutex, and save() drops its
 * own path from it.
 */
#include "shared/platform/IniFile.h"

#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>

#include <mutex>

#include "shared/platform/RegularFile.h"

namespace velmora::platform {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "velmora.settings")

QString folded(const QString& name) {
    return name.toCaseFolded();
}

struct FileRead {
    QByteArray bytes;
    QString refusal;  // why the file was not read; empty when read or missing
};

// A missing or unreadable file reads as empty, as it always has; a file of
// another type or over the cap is refused.
FileRead readSettingsFile(const QString& path) {
    RegularFileRead read = readRegularFile(path, IniFile::kMaxFileBytes);
    switch (read.outcome) {
        case RegularFileRead::Outcome::Read:
            return {std::move(read.bytes), {}};
        case RegularFileRead::Outcome::NotRegular:
            return {{}, QStringLiteral("设置文件不是普通文件")};
        case RegularFileRead::Outcome::TooLarge:
            return {{}, QStringLiteral("设置文件超过%1字节").arg(IniFile::kMaxFileBytes)};
        // Neither case sets a refusal, so a missing file can still be created by save().
        case RegularFileRead::Outcome::Missing:
        case RegularFileRead::Outcome::Unreadable:
            break;
    }
    return {};
}

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {
    FileRead read = readSettingsFile(m_path);
    if (!read.refusal.isEmpty()) {
        qCWarning(lcSettings).noquote() << "ignored" << m_path << "-" << read.refusal;
        m_refusal = std::move(read.refusal);
    }
    parse(read.bytes);
}

IniFile IniFile::fromBytes(QByteArrayView contents, QString path) {
    IniFile file;
    file.m_path = std::move(path);
    file.parse(contents);
    return file;
}

void IniFile::parse(QByteArrayView contents) {
    m_sections.clear();
    m_sectionIndex.clear();
    m_keyIndex.clear();
    m_sections.push_back(Section{});
    // The nameless section sits at position 0, stored as 1. It exists before any header is read,
    // so early keys have a place and a "[]" header leads back to it.
    m_sectionIndex.insert(QString(), 1);
    const QString text = QString::fromUtf8(contents);
    size_t current = 0;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        // "[ General ]" gives the name General. A header seen again, in whatever case, continues
        // the section it first opened.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            current = sectionIndexFor(line.mid(1, line.size() - 2).trimmed().toString());
            continue;
        }
        std::vector<Line>& lines = m_sections[current].lines;
        const qsizetype eq = line.indexOf(u'=');
        // An eq of -1 means no '=' and 0 means an empty key; such lines are kept as raw text, like
        // comments. Blank lines are dropped here.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#') || eq <= 0) {
            if (!line.isEmpty()) {
                lines.push_back(Line{QString(), line.toString()});
            }
            continue;
        }
        QString key = line.left(eq).trimmed().toString();
        QString value = line.mid(eq + 1).trimmed().toString();
        // operator[] adds a missing key with slot 0, which marks it as new. The reference holds
        // only until the next insertion into m_keyIndex, so nothing may be inserted before slot is
        // set.
        size_t& slot = m_keyIndex[KeyName{current, folded(key)}];
        if (slot != 0) {
            // The line keeps its first place and spelling: "a=1" followed by "A=2" leaves the
            // single line "a=2".
            lines[slot - 1].value = std::move(value);  // the last of duplicated keys wins
            continue;
        }
        lines.push_back(Line{std::move(key), std::move(value)});
        slot = lines.size();
    }
}

const IniFile::Line* IniFile::find(const QString& section, const QString& key) const {
    const auto s = m_sectionIndex.constFind(folded(section));
    if (s == m_sectionIndex.cend()) {
        return nullptr;
    }
    const auto it = m_keyIndex.constFind(KeyName{*s - 1, folded(key)});
    // Both indexes hold position + 1, hence the two subtractions. The pointer is good only until
    // the section's lines or m_sections change.
    return it == m_keyIndex.cend() ? nullptr : &m_sections[*s - 1].lines[*it - 1];
}

size_t IniFile::sectionIndexFor(const QString& section) {
    size_t& slot = m_sectionIndex[folded(section)];
    if (slot == 0) {
        // The first spelling of the name is the one stored and written back; later ones only match
        // it.
        m_sections.push_back(Section{section, {}});
        slot = m_sections.size();
    }
    return slot - 1;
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
    // isDigit() also accepts digits of other scripts, so the range is limited to ASCII. "12px"
    // gives 12; "px", a lone "-" and a number too large for int make toInt() fail and give 0.
    while (end < v.size() && v[end].isDigit() && v[end].unicode() < 128) {
        ++end;
    }
    bool ok = false;
    const int number = v.left(end).toInt(&ok);
    return ok ? number : 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const size_t index = sectionIndexFor(section);
    std::vector<Line>& lines = m_sections[index].lines;
    size_t& slot = m_keyIndex[KeyName{index, folded(key)}];
    if (slot == 0) {
        lines.push_back(Line{key, value});
        slot = lines.size();
    } else {
        // An existing key keeps its place and its original spelling; only the value changes.
        lines[slot - 1].value = value;
    }
}

void IniFile::setValue(const QString& section, const QString& key, int value) {
    setValue(section, key, QString::number(value));
}

void IniFile::remove(const QString& section, const QString& key) {
    const auto s = m_sectionIndex.constFind(folded(section));
    if (s == m_sectionIndex.cend()) {
        return;
    }
    const size_t index = *s - 1;
    const auto it = m_keyIndex.constFind(KeyName{index, folded(key)});
    if (it == m_keyIndex.cend()) {
        return;
    }
    std::vector<Line>& lines = m_sections[index].lines;
    // The position is read before the erase below makes the iterator invalid.
    const size_t removed = *it - 1;
    m_keyIndex.erase(it);
    lines.erase(lines.begin() + qsizetype(removed));
    // The key lines after it moved up by one.
    for (size_t i = removed; i < lines.size(); ++i) {
        if (!lines[i].key.isEmpty()) {
            m_keyIndex[KeyName{index, folded(lines[i].key)}] = i + 1;
        }
    }
}

QByteArray IniFile::toBytes() const {
    QString text;
    for (const Section& s : m_sections) {
        // Only an empty nameless section is skipped; a named one keeps its header even after its
        // last key is removed.
        if (s.name.isEmpty() && s.lines.empty()) {
            continue;
        }
        if (!s.name.isEmpty()) {
            // The blank line between sections is made anew here. As parse() drops blank lines,
            // repeated saves do not pile them up.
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
    return text.toUtf8();
}

namespace {

// Files read by IniFile::cached, each with what identified it on disk.
struct CachedFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    IniFile file;
};

struct FileCache {
    std::mutex mutex;
    QHash<QString, CachedFile> files;
};

FileCache& fileCache() {
    // A local static is built on first use, and the language makes that initialisation
    // thread-safe.
    static FileCache cache;
    return cache;
}

bool sameFile(const CachedFile& cached, const struct stat& info) {
    // All five fields must match. The nanoseconds tell apart two writes within the same second, as
    // far as the file system records them.
    return cached.device == info.st_dev && cached.inode == info.st_ino &&
           cached.size == info.st_size && cached.modified.tv_sec == info.st_mtim.tv_sec &&
           cached.modified.tv_nsec == info.st_mtim.tv_nsec;
}

}  // namespace

IniFile IniFile::cached(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return IniFile(path);  // missing: nothing to keep
    }
    FileCache& cache = fileCache();
    {
        // The lock covers the lookup but not the file read below, so a slow read does not hold up
        // other callers. Two threads may then both read the file, and the later insert stays.
        const std::lock_guard lock(cache.mutex);
        const auto it = cache.files.constFind(path);
        if (it != cache.files.cend() && sameFile(*it, info)) {
            // The caller gets a copy, so its setValue() calls do not reach the cached one.
            return it->file;
        }
    }
    IniFile file(path);
    const std::lock_guard lock(cache.mutex);
    // The stat data was taken before the read. If the file changed in between, the entry carries
    // the old stamp and the next call reads again.
    cache.files.insert(path,
                       CachedFile{info.st_dev, info.st_ino, info.st_size, info.st_mtim, file});
    return file;
}

WriteResult IniFile::save() const {
    if (!m_refusal.isEmpty()) {
        return {false, m_refusal, m_path};
    }
    {
        // The entry goes before the write, and the lock is released first. One cached by another
        // thread meanwhile is still compared with the disk on its next use.
        FileCache& cache = fileCache();
        const std::lock_guard lock(cache.mutex);
        cache.files.remove(m_path);
    }
    return writeFileAtomically(m_path, toBytes());
}

}  // namespace velmora::platform
