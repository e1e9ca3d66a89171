#pragma once

#include <QString>

#include <memory>
#include <vector>

// Shows text in another Chinese script (Simplified, Traditional and its
// regional forms) through OpenCC, phrase-aware. A conversion never changes
// how many characters a line has: a line whose phrases would convert to a
// different length is converted character by character instead, and a
// character whose conversion has another length stays as it is. So every
// character offset of the shown text still finds its byte of the book, and
// positions, chapters and bookmarks stay those of the original text.
//
// Used on one thread at a time.
class ScriptConverter final {
    Q_DISABLE_COPY_MOVE(ScriptConverter)

public:
    struct Target {
        QString config;  // OpenCC's configuration file, e.g. "s2t.json"
        QString name;    // what the user chooses, e.g. "繁體中文"
    };

    // The targets whose OpenCC configuration is installed, in menu order.
    static std::vector<Target> targets();
    // The configuration that turns text shown through `config` back into
    // its source script (for finding what is shown); empty when none.
    static QString reverseOf(const QString& config);

    // The converter of an installed configuration, or null when it cannot be
    // opened. Converters are kept for the run, one per configuration: opening
    // one reads its dictionaries.
    static std::shared_ptr<ScriptConverter> open(const QString& config);
    ~ScriptConverter();

    const QString& config() const { return m_config; }
    // `text` converted, each line keeping its number of UTF-16 units.
    QString convert(const QString& text) const;
    // `text` converted as OpenCC converts it, lengths free.
    QString convertFreely(const QString& text) const;

private:
    ScriptConverter(QString config, void* handle);
    QString convertLine(const QString& line) const;

    QString m_config;
    void* m_handle;
};
