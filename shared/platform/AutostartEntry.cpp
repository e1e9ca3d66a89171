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
        return false;
    }
    for (const QChar c : word) {
        if (!c.isLetterOrNumber() && !QStringView(u"-_./=+,:").contains(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

AutostartEntry::AutostartEntry(QString name) : m_name(std::move(name)) {}

QString AutostartEntry::filePath() const {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + m_name + QStringLiteral(".desktop");
}

bool AutostartEntry::exists() const {
    return QFileInfo::exists(filePath());
}

QString AutostartEntry::execLine(const QString& program, const QStringList& arguments) {
    QStringList words{quotedWord(program)};
    for (const QString& argument : arguments) {
        words += isPlainWord(argument) ? argument : quotedWord(argument);
    }
    return stringValue(words.join(u' '));
}

WriteResult AutostartEntry::create(const QString& program, const QStringList& arguments,
                                   const QString& comment) const {
    const QString path = filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return {false, QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(path).absolutePath()),
                path};
    }
    const QString text =
        QStringLiteral(
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=%1\n"
            "Comment=%2\n"
            "Exec=%3\n"
            "Terminal=false\n")
            .arg(stringValue(m_name), stringValue(comment), execLine(program, arguments));
    return writeFileAtomically(path, text.toUtf8());
}

WriteResult AutostartEntry::moveToTrash() const {
    QFile entry(filePath());
    if (!entry.exists()) {
        return {false, QStringLiteral("文件不存在"), entry.fileName()};
    }
    if (!entry.moveToTrash()) {
        return {false, entry.errorString(), entry.fileName()};
    }
    return {true, {}, entry.fileName()};
}

}  // namespace velmora::platform
