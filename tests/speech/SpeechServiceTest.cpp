#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include "support/Wait.h"
#include "velreader/speech/SpeechDispatcherBackend.h"

namespace {

// The one check with the real speech service, where the machine has it: the
// connection is made and a sentence is taken and reported as begun or said.
// The service is started here, on the test's private runtime folder, and
// ended with the test.
TEST(SpeechServiceTest, TheRealServiceTakesASentence) {
    const QString service = QStringLiteral("/usr/bin/speech-dispatcher");
    if (!QFile::exists(service)) {
        GTEST_SKIP() << "speech-dispatcher is not installed";
    }
    const QString folder =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/speech-dispatcher");
    ASSERT_TRUE(QDir().mkpath(folder));
    // In the foreground, so the test can end it; ready once its socket is.
    QProcess server;
    const QString socket = folder + QStringLiteral("/speechd.sock");
    server.start(service, {QStringLiteral("-s"), QStringLiteral("-c"),
                           QStringLiteral("unix_socket"), QStringLiteral("-S"), socket});
    ASSERT_TRUE(server.waitForStarted(5000));
    const struct Stop {
        QProcess& process;
        ~Stop() {
            process.terminate();
            if (!process.waitForFinished(2000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    } stop{server};
    ASSERT_TRUE(velmora::test::waitUntil([&] { return QFile::exists(socket); }, 10000));
    SpeechDispatcherBackend backend;
    QString reason;
    ASSERT_TRUE(backend.open(reason)) << reason.toStdString();
    QSignalSpy started(&backend, &SpeechBackend::started);
    QSignalSpy finished(&backend, &SpeechBackend::finished);
    backend.setRate(25);
    const int id = backend.speak(QStringLiteral("你好，这是朗读测试。"));
    ASSERT_GT(id, 0);
    ASSERT_TRUE(
        velmora::test::waitUntil([&] { return !started.isEmpty() || !finished.isEmpty(); }, 20000));
    const QList<QVariant> event = started.isEmpty() ? finished.first() : started.first();
    EXPECT_EQ(event.first().toInt(), id);
    backend.cancel();
}

}  // namespace
