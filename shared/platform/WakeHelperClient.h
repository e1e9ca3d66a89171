#pragma once

#include <QDBusConnection>
#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;

namespace velmora::platform {

// Asks the system's wake helper (org.velmora.WakeHelper, installed with the
// program and authorised by polkit) to set the real-time clock's wake alarm.
class WakeHelperClient final {
public:
    enum class Outcome {
        Done,
        NotInstalled,   // no helper on the bus and none the bus can start
        NotAuthorised,  // polkit (or the bus policy) refused the caller
        Refused,        // the helper refused the time or could not set it
    };
    struct Answer {
        Outcome outcome = Outcome::Done;
        QString detail;  // the helper's or the bus's error text
    };
    using Answered = std::function<void(const Answer&)>;

    explicit WakeHelperClient(const QDBusConnection& bus = QDBusConnection::systemBus());

    // Sends `wakeTime` (epoch seconds; 0 clears the alarm) without waiting;
    // `answered` is called on the thread of `context` once the helper
    // answers (at once when there is no bus), never after `context` is gone.
    void setWakeTime(qint64 wakeTime, QObject* context, Answered answered) const;
    // Whether the bus runs the helper or can start it.
    bool isInstalled() const;

    // Why waking cannot work, for the user; empty for Done.
    static QString explanation(Outcome outcome);

    // The helper may wait for the user to authenticate.
    static constexpr int kAnswerTimeoutMs = 6 * 60 * 1000;

private:
    QDBusConnection m_bus;
};

}  // namespace velmora::platform
