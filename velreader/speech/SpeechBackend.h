#pragma once

#include <QObject>
#include <QString>

// What reads text aloud: the desktop's speech service, or a stand-in in
// tests. One utterance at a time; its start and end are reported on the
// thread the backend lives in.
class SpeechBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Connects to the service; false, with the reason for the user, when
    // there is none.
    virtual bool open(QString& reason) = 0;
    // Queues `text`; its id, or -1 when it was refused.
    virtual int speak(const QString& text) = 0;
    // Drops what is queued or being said.
    virtual void cancel() = 0;
    // -100 (slowest) .. 100 (fastest); 0 is the voice's own rate.
    virtual void setRate(int rate) = 0;

signals:
    void started(int id);
    // Said to its end (not cancelled).
    void finished(int id);
    // The service would not take an utterance that speak() had accepted.
    void refused(int id);
};
