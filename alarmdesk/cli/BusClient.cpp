/*
 * Carries out task commands by sending them over the D-Bus session bus to the copy of the program
 * that is already running. connectToRunningCopy hands out a client only if some process holds the
 * service name. Each client method then makes one blocking call, copies the answer to the caller's
 * output and turns a D-Bus error into an Outcome, so callers deal with one kind of result whether
 * the call was refused, failed or timed out.
 */
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "alarmdesk/cli/TaskClient.h"
#include "alarmdesk/service/BusTypes.h"

namespace alarmdesk::cli {

namespace {

using service::StringMap;

// A call the running copy answered with an error: refusals and missing
// tasks are the user's input, anything else a failure.
Outcome outcomeOf(const QDBusError& error) {
    // A reply without an error gives the default Outcome, which the callers treat as success.
    if (!error.isValid()) {
        return {};
    }
    if (error.name() == service::kErrorRefused) {
        return {Outcome::Code::Refused, error.message(), 0};
    }
    if (error.name() == service::kErrorNotFound) {
        return {Outcome::Code::NotFound, error.message(), 0};
    }
    // Same code as the fallback below, but the message is passed on without the "no response"
    // prefix.
    if (error.name() == service::kErrorFailed) {
        return {Outcome::Code::Failed, error.message(), 0};
    }
    // Timeouts, a vanished service and replies of an unexpected type end here, since their error
    // names are none of the three above.
    return {Outcome::Code::Failed, QStringLiteral("正在运行的闹钟程序没有回应：") + error.message(),
            0};
}

class BusClient final : public TaskClient {
public:
    explicit BusClient(const QDBusConnection& bus) : m_bus(bus) {}

    Outcome add(const TaskFields::Fields& fields) override {
        const QDBusReply<int> reply =
            call(QStringLiteral("AddTask"), {QVariant::fromValue(StringMap(fields))});
        // The id is read only after the error check; a failed reply has no usable value.
        Outcome outcome = outcomeOf(reply.error());
        if (outcome.ok()) {
            outcome.id = reply.value();
        }
        return outcome;
    }

    Outcome list(QList<TaskListing>* tasks) override {
        const QDBusReply<QList<TaskListing>> reply = call(QStringLiteral("ListTasks"));
        // The caller's list is written only for a valid reply and otherwise keeps its contents;
        // show, notes and exportCalendar do the same.
        if (reply.isValid()) {
            *tasks = reply.value();
        }
        return outcomeOf(reply.error());
    }

    Outcome show(int id, QMap<QString, QString>* fields) override {
        const QDBusReply<StringMap> reply = call(QStringLiteral("ShowTask"), {id});
        if (reply.isValid()) {
            *fields = reply.value();
        }
        return outcomeOf(reply.error());
    }

    Outcome remove(int id) override { return voidCall(QStringLiteral("DeleteTask"), {id}); }
    Outcome complete(int id) override { return voidCall(QStringLiteral("CompleteTask"), {id}); }
    Outcome postpone(int id, int minutes) override {
        return voidCall(QStringLiteral("PostponeTask"), {id, minutes});
    }

    Outcome notes(QList<NoteListing>* notes) override {
        const QDBusReply<QList<NoteListing>> reply = call(QStringLiteral("ListNotes"));
        if (reply.isValid()) {
            *notes = reply.value();
        }
        return outcomeOf(reply.error());
    }

    Outcome exportCalendar(const QList<int>& ids, QByteArray* data) override {
        const QDBusReply<QByteArray> reply =
            call(QStringLiteral("ExportCalendar"), {QVariant::fromValue(ids)});
        if (reply.isValid()) {
            *data = reply.value();
        }
        return outcomeOf(reply.error());
    }

    ImportOutcome importCalendar(const QByteArray& data, bool allowPrograms) override {
        // This answer has three values, and QDBusReply would expose only the first, so the raw
        // message is unpacked by hand.
        const QDBusMessage reply =
            call(QStringLiteral("ImportCalendarAllowing"), {data, allowPrograms});
        ImportOutcome result;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            result.outcome = outcomeOf(QDBusError(reply));
            return result;
        }
        const QList<QVariant> values = reply.arguments();
        // Must precede the at() calls below, which require the index to exist.
        if (values.size() != 3) {
            result.outcome = {Outcome::Code::Failed,
                              QStringLiteral("正在运行的闹钟程序的回答无法读懂"), 0};
            return result;
        }
        // Qt delivers an array of ints as a QDBusArgument that has to be unpacked, while an array
        // of strings arrives as a QStringList.
        result.ids = qdbus_cast<QList<int>>(values.at(0));
        result.skipped = values.at(1).toStringList();
        result.summary = values.at(2).toString();
        return result;
    }

private:
    // A direct call, without first asking the service to describe itself.
    QDBusMessage call(const QString& method, const QList<QVariant>& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service::kBusName, service::kObjectPath, service::kInterface, method);
        message.setArguments(arguments);
        // Long enough for a large import, short enough not to hang a script.
        return m_bus.call(message, QDBus::Block, kTimeoutMs);
    }

    Outcome voidCall(const QString& method, const QList<QVariant>& arguments) {
        const QDBusMessage reply = call(method, arguments);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            return outcomeOf(QDBusError(reply));
        }
        return {};
    }

    // In milliseconds; one limit for all the calls, as they all go through call().
    static constexpr int kTimeoutMs = 60000;
    // A copy of a QDBusConnection refers to the same underlying connection, so holding it by value
    // opens no second one.
    QDBusConnection m_bus;
};

}  // namespace

std::unique_ptr<TaskClient> connectToRunningCopy() {
    // Before the bus thread starts: see registerBusTypes.
    service::registerBusTypes();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is tested first because interface() is dereferenced right after. A null
    // result tells the caller that no running copy can be reached.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(service::kBusName)) {
        return nullptr;
    }
    return std::make_unique<BusClient>(bus);
}

}  // namespace alarmdesk::cli
