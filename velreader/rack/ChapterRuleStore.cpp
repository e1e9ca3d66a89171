/*
 * Decides which chapter rule applies to a book and keeps the user's rules in one JSON file.
 * ruleFor looks for an entry with the book's key and falls back to the default rule. Setting a
 * rule for a book or as the default also passes it to remember, which maintains the list of recent
 * rules. Changes stay in memory until save, and load replaces all three parts: the list, the
 * default and the books' own choices.
 */
#include "velreader/rack/ChapterRuleStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "velreader/rack/VersionedJsonFile.h"

namespace {

const QString kRulesFormat = QStringLiteral("velReader chapter rules");
const QString kRulesKey = QStringLiteral("rules");
const QString kDefaultKey = QStringLiteral("default");
const QString kRuleBooksKey = QStringLiteral("books");
const QString kRuleBookKey = QStringLiteral("key");
const QString kRuleBookPathKey = QStringLiteral("path");
const QString kRuleKey = QStringLiteral("rule");

// Rules written so far that the list keeps.
constexpr qsizetype kRememberedRules = 20;

}  // namespace

ChapterRuleStore::ChapterRuleStore(QString path) : m_path(std::move(path)) {}

QString ChapterRuleStore::pathBeside(const QString& rackPath) {
    return QFileInfo(rackPath).dir().filePath(QStringLiteral("chapter-rules.json"));
}

ChapterRuleStore::LoadState ChapterRuleStore::load() {
    m_rules.clear();
    m_default.clear();
    m_books.clear();
    const VersionedJsonRead read =
        readVersionedJsonFile(m_path, kRulesFormat, kVersion,
                              [this](const QJsonObject& root) { return parseData(root); });
    m_movedTo = read.movedTo;
    // parseData may have filled some members before it met a bad value, so all three are emptied
    // again rather than kept in part.
    if (read.state != LoadState::Loaded) {
        m_rules.clear();
        m_default.clear();
        m_books.clear();
    }
    // Saving stays possible after a missing or damaged file; a newer file must not be overwritten.
    m_writable = read.state != LoadState::Newer;
    return read.state;
}

bool ChapterRuleStore::parseData(const QJsonObject& root) {
    // All three parts must be present, even if empty, and one wrong type below refuses the whole
    // file. A book's path alone may be missing and then reads as empty.
    if (!root.value(kRulesKey).isArray() || !root.value(kRuleBooksKey).isArray() ||
        !root.value(kDefaultKey).isString()) {
        return false;
    }
    for (const QJsonValue& rule : root.value(kRulesKey).toArray()) {
        if (!rule.isString()) {
            return false;
        }
        m_rules.append(rule.toString());
    }
    m_default = root.value(kDefaultKey).toString();
    for (const QJsonValue& value : root.value(kRuleBooksKey).toArray()) {
        const QJsonObject book = value.toObject();
        if (!value.isObject() || !book.value(kRuleBookKey).isString() ||
            !book.value(kRuleKey).isString()) {
            return false;
        }
        m_books.push_back({book.value(kRuleBookKey).toString().toLatin1(),
                           book.value(kRuleBookPathKey).toString(),
                           book.value(kRuleKey).toString()});
    }
    return true;
}

velmora::platform::WriteResult ChapterRuleStore::save() const {
    if (!m_writable) {
        return {false, QStringLiteral("目录规则文件由较新的版本写入"), m_path};
    }
    QJsonArray books;
    for (const Book& book : m_books) {
        books.append(QJsonObject{{kRuleBookKey, QString::fromLatin1(book.key)},
                                 {kRuleBookPathKey, book.path},
                                 {kRuleKey, book.rule}});
    }
    return writeVersionedJsonFile(m_path, kRulesFormat, kVersion,
                                  {{kRulesKey, QJsonArray::fromStringList(m_rules)},
                                   {kDefaultKey, m_default},
                                   {kRuleBooksKey, books}});
}

void ChapterRuleStore::remember(const QString& rule) {
    if (rule.isEmpty()) {
        return;
    }
    // Removing the rule first keeps the list free of duplicates and moves a reused rule to the
    // front: with A, B, C, remembering C gives C, A, B. A 21st rule pushes out the oldest. Books
    // keep their own copy of the text, so a rule dropped here still applies to them.
    m_rules.removeAll(rule);
    m_rules.prepend(rule);
    while (m_rules.size() > kRememberedRules) {
        m_rules.removeLast();
    }
}

QString ChapterRuleStore::ruleFor(const QByteArray& key) const {
    const auto it = std::ranges::find(m_books, key, &Book::key);
    // An entry with an empty rule is returned as it is, not replaced by the default, so a book can
    // stay with the built-in rule while the default is another one.
    return !key.isEmpty() && it != m_books.end() ? it->rule : m_default;
}

bool ChapterRuleStore::hasOwnRule(const QByteArray& key) const {
    return !key.isEmpty() && std::ranges::find(m_books, key, &Book::key) != m_books.end();
}

void ChapterRuleStore::setBookRule(const QByteArray& key, const QString& bookPath,
                                   const QString& rule) {
    // Without a key the choice could not be found again, so nothing is stored and the rule is not
    // remembered either.
    if (key.isEmpty()) {
        return;
    }
    const auto it = std::ranges::find(m_books, key, &Book::key);
    if (it != m_books.end()) {
        it->path = bookPath;
        it->rule = rule;
    } else {
        m_books.push_back({key, bookPath, rule});
    }
    remember(rule);
}

void ChapterRuleStore::setDefaultRule(const QString& rule, const QByteArray& key) {
    m_default = rule;
    // The entry is erased rather than given an empty rule, because an empty rule counts as a
    // choice of the book's own. Other books keep theirs.
    std::erase_if(m_books, [&](const Book& book) { return book.key == key; });
    remember(rule);
}
