#pragma once

#include <QDBusConnection>
#include <QObject>

namespace velmora::platform {

// Reports the computer going to sleep and waking up, from logind's
// PrepareForSleep signal on the system bus. Without a bus (or without logind)
// it reports nothing; the scheduler then notices the skipped time by itself
// at its next pass.
class SleepMonitor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SleepMonitor)

public:
    // Listens on `bus`: the system bus unless a test gives its own.
    explicit SleepMonitor(const QDBusConnection& bus = QDBusConnection::systemBus(),
                          QObject* parent = nullptr);
    ~SleepMonitor() override;

    // True when the signal is subscribed to.
    bool isListening() const { return m_listening; }

signals:
    void aboutToSleep();
    void resumed();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};

}  // namespace velmora::platform
