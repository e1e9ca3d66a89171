/*
 * Builds the text of a desktop entry, stores it under the user's autostart folder, and can later
 * trash it or carry an older entry over to a new file name. The path is worked out from m_fileId
 * at each call, so the file on disk is the state that exists(), create(), takeOver() and
 * moveToTrash() share. Escaping has two layers: quotedWord() serves the Exec syntax, and
 * stringValue() serves the entry file around it. Both ways of writing go through
 * writeFileAtomically().
 */
#include "shared/platform/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "shared/platform/AtomicFile.h"

namespace velmora::platform {

namespace {

// One word of an Exec line, in double quotes: the characters " ` $ and the
// backslash need a backslash before them; "%" starts a field code and is
// doubled. The whole line is then a string value, whose own escape doubles
// every backslash again.
QString quotedWord(const QString& word) {
    QString quoted;
    quoted.reserve(word.size() + 2);
    quoted += u'"';
    for (const QChar c : word) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        } else if (c == u'%') {
            quoted += u'%';
        }
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// Escapes of a desktop entry string value.
QString stringValue(const QString& text) {
    QString value;
    value.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                value += QStringLiteral("\\\\");
                break;
            case u'\n':
                value += QStringLiteral("\\n");
                break;
            case u'\t':
                value += QStringLiteral("\\t");
                break;
            case u'\r':
                value += QStringLiteral("\\r");
                break;
            default:
                value += c;
        }
    }
    return value;
}

// A plain argument that needs no quotes: letters, digits and - _ . / = + , :
bool isPlainWord(const QString& word) {
    if (word.isEmpty()) {
        // An empty argument has to be quoted: bare, it would vanish between two spaces of the Exec
        // line.
        return false;
    }
    for (const QChar c : word) {
        if (!c.isLetterOrNumber() && !QStringView(u"-_./=+,:").contains(c)) {
            return false;
        }
    }
    return true;
}

// `entry` with an Icon key in its [Desktop Entry] group, unless it has one.
QByteArray withIcon(const QByteArray& entry, const QByteArray& icon) {
    QList<QByteArray> lines = entry.split('\n');
    // Stays -1 until the main group's header is met, so Icon keys of groups before it don't count.
    qsizetype group = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith('[')) {
            if (group >= 0) {
                break;  // the next group: the main one has no icon
            }
            if (line == "[Desktop Entry]") {
                group = i;
            }
        } else if (group >= 0 && (line.startsWith("Icon=") || line.startsWith("Icon "))) {
            // An Icon key counts even with an empty value, and the entry then goes back unchanged.
            return entry;
        }
    }
    if (group < 0 || icon.isEmpty()) {
        return entry;
    }
    // Right below the header the key is sure to be in the main group. Other lines keep their
    // bytes, since trimming was done on copies.
    lines.insert(group + 1, "Icon=" + icon);
    return lines.join('\n');
}

}  // namespace

AutostartEntry::AutostartEntry(QString fileId) : m_fileId(std::move(fileId)) {}

QString AutostartEntry::filePath() const {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + m_fileId + QStringLiteral(".desktop");
}

bool AutostartEntry::exists() const {
    return QFileInfo::exists(filePath());
}

QString AutostartEntry::execLine(const QString& program, const QStringList& arguments) {
    QStringList words{quotedWord(program)};
    for (const QString& argument : arguments) {
        words += isPlainWord(argument) ? argument : quotedWord(argument);
    }
    // The second layer covers the joined line: the argument a$b is "a\$b" after quotedWord() and
    // "a\\$b" here.
    return stringValue(words.join(u' '));
}

WriteResult AutostartEntry::create(const QString& program, const QStringList& arguments,
                                   const Text& text) const {
    const QString path = filePath();
    // The folder must exist before the write, which puts its temporary file there. mkpath() also
    // succeeds when it exists already.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return {false, QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(path).absolutePath()),
                path};
    }
    // Both values go in with one arg() call, so a name that contains "%2" is not filled with the
    // comment. The Exec line is appended later, which keeps its percent signs out of arg() as
    // well.
    QString entry = QStringLiteral(
                        "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=%1\n"
                        "Comment=%2\n")
                        .arg(stringValue(text.name.isEmpty() ? m_fileId : text.name),
                             stringValue(text.comment));
    if (!text.icon.isEmpty()) {
        entry += QStringLiteral("Icon=") + stringValue(text.icon) + u'\n';
    }
    entry += QStringLiteral("Exec=") + execLine(program, arguments) +
             QStringLiteral("\nTerminal=false\n");
    return writeFileAtomically(path, entry.toUtf8());
}

bool AutostartEntry::takeOver(const AutostartEntry& older, const QString& icon) const {
    QFile old(older.filePath());
    // Without the comparison of ids, an entry taking over itself would be found to exist and land
    // in the trash.
    if (older.m_fileId == m_fileId || !old.exists()) {
        return false;
    }
    if (exists()) {
        return old.moveToTrash();
    }
    if (!old.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = withIcon(old.readAll(), icon.toUtf8());
    old.close();
    // The old file is removed only after a successful write. If the new file is in place but its
    // folder could not be flushed, both files remain, and another call trashes the older one.
    return bool(writeFileAtomically(filePath(), text)) && old.remove();
}

WriteResult AutostartEntry::moveToTrash() const {
    QFile entry(filePath());
    if (!entry.exists()) {
        return {false, QStringLiteral("文件不存在"), entry.fileName()};
    }
    if (!entry.moveToTrash()) {
        return {false, entry.errorString(), entry.fileName()};
    }
    // On success QFile has taken on the file's path inside the trash, so this path differs from
    // filePath().
    return {true, {}, entry.fileName()};
}

}  // namespace velmora::platform
