#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <memory>
#include <optional>

#include "shared/platform/Gb18030.h"
#include "support/MappedLibraries.h"
#include "support/StopProcess.h"
#include "support/Wait.h"
#include "velreader/speech/ReadAloud.h"
#include "velreader/speech/SpeechDispatcherBackend.h"
#include "velreader/speech/ThreadedSpeechBackend.h"

namespace {

// The real speech service, where the machine has it, started for the test's
// private runtime folder (where the program's connection looks for it) and
// ended with the test. `dummy` makes the service's dummy output module its
// only one: it takes every sentence and reports it begun and said at once,
// without a sound card or a voice.
class SpeechService {
public:
    static constexpr const char* kService = "/usr/bin/speech-dispatcher";

    bool start(bool dummy) {
        const QString folder =
            qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/speech-dispatcher");
        if (!QDir().mkpath(folder)) {
            return false;
        }
        QStringList arguments = {QStringLiteral("-s"),
                                 QStringLiteral("-t"),
                                 QStringLiteral("0"),
                                 QStringLiteral("-c"),
                                 QStringLiteral("unix_socket"),
                                 QStringLiteral("-S"),
                                 folder + QStringLiteral("/speechd.sock")};
        if (dummy) {
            const QString config = folder + QStringLiteral("/config");
            QDir().mkpath(config);
            QFile file(config + QStringLiteral("/speechd.conf"));
            if (!file.open(QIODevice::WriteOnly)) {
                return false;
            }
            // ALSA's null device takes the module's sound on any machine.
            file.write(
                "AddModule \"dummy\" \"sd_dummy\" \"\"\n"
                "DefaultModule dummy\n"
                "LanguageDefaultModule \"zh\" \"dummy\"\n"
                "AudioOutputMethod \"alsa\"\n"
                "AudioALSADevice \"null\"\n");
            file.close();
            arguments << QStringLiteral("-C") << config << QStringLiteral("-L") << folder;
        }
        m_server.setStandardInputFile(QProcess::nullDevice());
        m_server.start(QString::fromLatin1(kService), arguments);
        if (!m_server.waitForStarted(5000)) {
            return false;
        }
        const QString socket = folder + QStringLiteral("/speechd.sock");
        return velmora::test::waitUntil([&] { return QFile::exists(socket); }, 10000);
    }

    ~SpeechService() { velmora::test::stopProcess(m_server); }

private:
    QProcess m_server;
};

// The connection is made and a sentence is taken and reported as begun or
// said, with the service as the machine configures it.
TEST(SpeechServiceTest, TheRealServiceTakesASentence) {
    if (!QFile::exists(QString::fromLatin1(SpeechService::kService))) {
        GTEST_SKIP() << "speech-dispatcher is not installed";
    }
    SpeechService service;
    ASSERT_TRUE(service.start(false));
    // The service's client library is opened by the first connection.
    EXPECT_FALSE(velmora::test::isLibraryMapped(QStringLiteral("libspeechd.so")));
    SpeechDispatcherBackend backend;
    QString reason;
    ASSERT_TRUE(backend.open(reason)) << reason.toStdString();
    EXPECT_TRUE(velmora::test::isLibraryMapped(QStringLiteral("libspeechd.so")));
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

// Reading aloud as the program does it (the service on a thread of its
// own), paused and resumed: nothing is read while paused, reading goes on at
// once with the sentence it was paused in, and on across the end of a
// chapter to the end of the book.
TEST(SpeechServiceTest, ReadingResumesAtOnceWhereItWasPausedAndRunsOnIntoTheNextChapter) {
    if (!QFile::exists(QString::fromLatin1(SpeechService::kService)) ||
        !QFile::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_dummy"))) {
        GTEST_SKIP() << "speech-dispatcher or its dummy module is not installed";
    }
    SpeechService service;
    ASSERT_TRUE(service.start(true));
    QString book = QStringLiteral("\r\n第一章 出发\r\n");
    for (int k = 1; k <= 30; ++k) {
        book += QStringLiteral("第%1句话在第一章里。").arg(k);
    }
    book += QStringLiteral("\r\n");
    const qsizetype secondChapter = velmora::platform::toGb18030(book).size();
    book += QStringLiteral("第二章 到达\r\n他们到了。这是最后一句。\r\n");
    const BookText text(velmora::platform::toGb18030(book), TextEncoding::Gb18030);

    ReadAloud reader(
        std::make_unique<ThreadedSpeechBackend>(std::make_unique<SpeechDispatcherBackend>()));
    std::vector<qint32> starts;
    QObject::connect(&reader, &ReadAloud::sentenceStarted,
                     [&](qint32 first, qint32) { starts.push_back(first); });
    QString reason;
    ASSERT_TRUE(reader.play(text, 0, reason)) << reason.toStdString();
    ASSERT_TRUE(velmora::test::waitUntil([&] { return starts.size() >= 5; }, 20000));

    reader.pause();
    EXPECT_EQ(reader.state(), ReadAloud::State::Paused);
    const qint32 pausedAt = reader.reached();
    const size_t readBeforePause = starts.size();
    velmora::test::spinFor(1500);
    EXPECT_EQ(starts.size(), readBeforePause) << "read on while paused";
    EXPECT_EQ(reader.reached(), pausedAt);

    reader.resume();
    EXPECT_EQ(reader.state(), ReadAloud::State::Playing);
    ASSERT_TRUE(velmora::test::waitUntil([&] { return starts.size() > readBeforePause; }, 1500))
        << "nothing read after resuming";
    EXPECT_EQ(starts[readBeforePause], pausedAt);

    // On through the end of the first chapter to the end of the book.
    ASSERT_TRUE(velmora::test::waitUntil(
        [&] { return reader.state() == ReadAloud::State::Stopped; }, 30000));
    EXPECT_GE(starts.back(), secondChapter);
    const auto intoSecond =
        std::ranges::find_if(starts, [&](qint32 s) { return s >= secondChapter; });
    EXPECT_NE(intoSecond, starts.end());
    EXPECT_TRUE(
        std::ranges::is_sorted(starts.begin() + static_cast<long>(readBeforePause), starts.end()));
}

}  // namespace
