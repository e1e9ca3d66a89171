#pragma once

#include <QString>
#include <exception>

// A failed database operation inside a record set (a missing column, a failed
// query or write). Carries the text that callers show to the user, and whether
// the file was only locked by another connection (busy), not unusable.
class DatabaseError final : public std::exception {
public:
    explicit DatabaseError(QString description, bool busy = false)
        : m_description(std::move(description)), m_utf8(m_description.toUtf8()), m_busy(busy) {}

    const QString& description() const { return m_description; }
    bool busy() const { return m_busy; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
    bool m_busy = false;
};
