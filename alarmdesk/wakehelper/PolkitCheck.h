#pragma once

#include <QDBusConnection>
#include <QString>

// Asks polkit whether the client with a unique bus name may perform an
// action, letting polkit ask the user to authenticate where its rules say so.
class PolkitCheck final {
public:
    explicit PolkitCheck(const QDBusConnection& bus);

    // Empty when authorised; otherwise why not (refused, or polkit did not
    // answer).
    QString refusal(const QString& busName, const QString& actionId) const;

    // Time for the user to answer an authentication prompt.
    static constexpr int kAnswerTimeoutMs = 5 * 60 * 1000;

private:
    QDBusConnection m_bus;
};
