#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "shared/platform/AtomicFile.h"
#include "velreader/rack/VersionedJsonFile.h"

// The chapter rules of the user's own, in a file beside the bookrack file:
// the rules written so far (newest first), the rule for every book without a
// choice of its own, and each book's own choice, the book known by its key
// (bookKeyOfFile). An empty rule is the built-in one. JSON with a format name
// and a version, written whole through a temporary file.
class ChapterRuleStore final {
public:
    static constexpr int kVersion = 1;

    using LoadState = VersionedJsonState;

    explicit ChapterRuleStore(QString path);
    static QString pathBeside(const QString& rackPath);
    const QString& path() const { return m_path; }

    LoadState load();
    const QString& movedTo() const { return m_movedTo; }
    bool isWritable() const { return m_writable; }
    velmora::platform::WriteResult save() const;

    const QStringList& rules() const { return m_rules; }
    // Puts `rule` first in the list of rules written so far.
    void remember(const QString& rule);
    const QString& defaultRule() const { return m_default; }

    // The rule a book is cut by: its own choice, else the default.
    QString ruleFor(const QByteArray& key) const;
    bool hasOwnRule(const QByteArray& key) const;
    // The book's own choice (the built-in rule when empty).
    void setBookRule(const QByteArray& key, const QString& bookPath, const QString& rule);
    // The rule of every book without a choice of its own; `key`'s own choice
    // is dropped so that it follows the default too.
    void setDefaultRule(const QString& rule, const QByteArray& key);

private:
    struct Book {
        QByteArray key;
        QString path;
        QString rule;
    };
    bool parseData(const QJsonObject& root);

    QString m_path;
    QString m_movedTo;
    bool m_writable = true;
    QStringList m_rules;
    QString m_default;
    std::vector<Book> m_books;
};
