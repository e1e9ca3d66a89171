#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "shared/platform/CSoundPlayer.h"
#include "shared/platform/SoundFile.h"
#include "support/UnplayableFiles.h"
#include "support/Wait.h"

using velmora::platform::CSoundPlayer;
using velmora::platform::SoundFile;
using velmora::test::spinFor;
using velmora::test::Unplayable;
using velmora::test::unplayableFiles;
using velmora::test::waitUntil;

namespace {

constexpr int kRate = 44100;  // the rate the player asks the output for
// Frames that may reach the output file after a stop: one mixed buffer in
// flight plus the file's write buffer, with room to spare.
constexpr qsizetype kStopSlack = 4096;

// A mono 16-bit square wave of the given height, at the output's rate, so the
// mixed output carries exactly ±height while it sounds.
QString writeTone(const QString& path, qint16 height, double seconds) {
    const auto frames = static_cast<quint32>(seconds * kRate);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(velmora::test::waveHeader(frames * 2));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    for (quint32 i = 0; i < frames; ++i) {
        out << qint16((i / 50) % 2 == 0 ? height : -height);
    }
    return path;
}

// Left channel of what SDL's disk driver wrote (16-bit stereo).
std::vector<qint16> outputFrames(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    std::vector<qint16> left(bytes.size() / 4);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<qint16>(static_cast<quint8>(bytes[i * 4]) |
                                      static_cast<quint8>(bytes[i * 4 + 1]) << 8);
    }
    return left;
}

int peak(const std::vector<qint16>& frames, size_t from = 0, size_t to = SIZE_MAX) {
    int top = 0;
    for (size_t i = from; i < std::min(to, frames.size()); ++i) {
        top = std::max(top, std::abs(int(frames[i])));
    }
    return top;
}

size_t soundingFrames(const std::vector<qint16>& frames) {
    return static_cast<size_t>(
        std::count_if(frames.begin(), frames.end(), [](qint16 s) { return s != 0; }));
}

void waitMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// What became of a player's last Play: the sound's id once it sounds, -1 when
// nothing will, 0 while it is still on its way.
class Outcome {
public:
    explicit Outcome(CSoundPlayer& player)
        : m_started(QObject::connect(&player, &CSoundPlayer::started, &player,
                                     [this](int id) { m_id = id; })),
          m_failed(
              QObject::connect(&player, &CSoundPlayer::failed, &player, [this] { m_id = -1; })) {}
    // The player outlives this record: its later answers must not reach it.
    ~Outcome() {
        QObject::disconnect(m_started);
        QObject::disconnect(m_failed);
    }
    Q_DISABLE_COPY_MOVE(Outcome)
    int id() const { return m_id; }
    void reset() { m_id = 0; }
    // Waits for the answer; the id or -1 (0: none came).
    int wait(int timeoutMs = 5000) {
        waitUntil([&] { return m_id != 0; }, timeoutMs);
        return m_id;
    }

private:
    int m_id = 0;
    QMetaObject::Connection m_started;
    QMetaObject::Connection m_failed;
};

// Plays and waits until the sound sounds or will not: its id, or -1.
int play(CSoundPlayer& player, const QString& name, bool fallBack, bool loop) {
    Outcome outcome(player);
    const int id = player.Play(name, fallBack, loop);
    EXPECT_NE(id, -1);
    const int answer = outcome.wait();
    EXPECT_NE(answer, 0) << "no answer for " << name.toStdString();
    EXPECT_TRUE(answer == -1 || answer == id);
    return answer;
}

// Each test writes the mixed output into a file of its own; the output is
// opened by the first sound and closed after the last, so it starts anew.
class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_output = m_dir.filePath(QStringLiteral("out.raw"));
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_output));
    }
    void TearDown() override {
        // The output closes on a thread of its own once the last sound is
        // gone: the next test opens it anew only when it has stopped growing.
        qint64 size = -1;
        waitUntil(
            [&] {
                const qint64 before = size;
                spinFor(100);
                size = QFile(m_output).size();
                return size == before;
            },
            3000);
    }

    QString tone(const char* name, qint16 height, double seconds) {
        return writeTone(m_dir.filePath(QString::fromLatin1(name)), height, seconds);
    }

    std::vector<qint16> output() const { return outputFrames(m_output); }
    qsizetype outputLength() const { return QFile(m_output).size() / 4; }

    QTemporaryDir m_dir;
    QString m_output;
};

TEST_F(SoundPlayerTest, PlaysAFileOnceAndSaysWhichSound) {
    CSoundPlayer player;
    EXPECT_EQ(player.deviceId(), -1);
    const int id = play(player, tone("once.wav", 4000, 0.3), false, false);
    EXPECT_NE(id, -1);
    EXPECT_EQ(player.deviceId(), id);
    waitMs(800);
    const auto frames = output();
    EXPECT_EQ(peak(frames), 4000);
    // Every frame of the file, and nothing more.
    EXPECT_NEAR(double(soundingFrames(frames)), 0.3 * kRate, 50);
}

TEST_F(SoundPlayerTest, LoopKeepsSoundingUntilStopSilencesItAtOnce) {
    // A silent sound keeps the output open after the stop, so it can be heard.
    CSoundPlayer keeper;
    ASSERT_NE(play(keeper, tone("silence.wav", 0, 0.1), false, true), -1);
    CSoundPlayer player;
    ASSERT_NE(play(player, tone("loop.wav", 3000, 0.2), false, true), -1);
    waitMs(1000);
    EXPECT_GT(soundingFrames(output()), size_t(0.6 * kRate));

    const qsizetype stoppedAt = outputLength();
    player.Stop();
    EXPECT_EQ(player.deviceId(), -1);
    waitMs(300);
    const auto frames = output();
    ASSERT_GT(frames.size(), size_t(stoppedAt + kStopSlack));
    EXPECT_EQ(peak(frames, 0, stoppedAt), 3000);
    EXPECT_EQ(peak(frames, stoppedAt + kStopSlack), 0);
}

TEST_F(SoundPlayerTest, PlayersSoundTogetherAndPlayReplacesOnlyItsOwnSound) {
    CSoundPlayer first;
    CSoundPlayer second;
    ASSERT_NE(play(first, tone("a.wav", 1000, 0.2), false, true), -1);
    ASSERT_NE(play(second, tone("b.wav", 2000, 0.2), false, true), -1);
    waitMs(400);
    EXPECT_EQ(peak(output()), 3000);

    // A second Play on the same player stops its first sound; the other
    // player keeps sounding.
    const qsizetype replacedAt = outputLength();
    ASSERT_NE(play(first, tone("c.wav", 500, 0.2), false, true), -1);
    waitMs(400);
    const auto frames = output();
    EXPECT_EQ(peak(frames, replacedAt + kStopSlack), 2500);

    const qsizetype stoppedAt = outputLength();
    second.Stop();
    waitMs(300);
    EXPECT_EQ(peak(output(), stoppedAt + kStopSlack), 500);
}

TEST_F(SoundPlayerTest, PlayersOfOneFileShareItYetStopOnlyTheirOwnSound) {
    const QString file = tone("same.wav", 1000, 0.2);
    CSoundPlayer first;
    CSoundPlayer second;
    ASSERT_NE(play(first, file, false, true), -1);
    ASSERT_NE(play(second, file, false, true), -1);
    waitMs(400);
    EXPECT_EQ(peak(output()), 2000);
    const qsizetype stoppedAt = outputLength();
    first.Stop();
    waitMs(400);
    EXPECT_EQ(peak(output(), stoppedAt + kStopSlack), 1000);

    // A sound played once ends by itself and frees its channel; the next
    // sound may take that channel, and a late Stop of the first must not
    // silence it.
    CSoundPlayer once;
    ASSERT_NE(play(once, tone("short.wav", 300, 0.05), false, false), -1);
    waitMs(300);
    CSoundPlayer after;
    ASSERT_NE(play(after, file, false, true), -1);
    once.Stop();
    const qsizetype lateStopAt = outputLength();
    waitMs(400);
    EXPECT_EQ(peak(output(), lateStopAt + kStopSlack), 2000);
}

TEST_F(SoundPlayerTest, BuiltInSoundByNameAndAsFallBack) {
    ASSERT_TRUE(QFile::exists(CSoundPlayer::builtInSoundPath()));
    std::vector<std::unique_ptr<CSoundPlayer>> players;
    // Only a file that could not be played counts as replaced.
    const std::pair<QString, bool> names[] = {{CSoundPlayer::builtInSoundName(), false},
                                              {m_dir.filePath(QStringLiteral("deleted.wav")), true},
                                              {QString(), false}};
    for (const auto& [name, replaced] : names) {
        players.push_back(std::make_unique<CSoundPlayer>());
        EXPECT_NE(play(*players.back(), name, true, false), -1) << name.toStdString();
        EXPECT_EQ(players.back()->soundPath(), CSoundPlayer::builtInSoundPath());
        EXPECT_EQ(players.back()->fellBack(), replaced) << name.toStdString();
    }
    waitMs(300);
    EXPECT_GT(peak(output()), 1000);
}

// A pipe would never let its open or read end, /dev/zero never ends, a folder
// or a socket cannot be read, a huge file fills the memory: none is opened
// for reading, and the built-in sound stands in when asked for.
TEST_F(SoundPlayerTest, OnlyRegularFilesUnderTheCapArePlayed) {
    for (const Unplayable& file : unplayableFiles(m_dir.path())) {
        SCOPED_TRACE(file.what);
        CSoundPlayer player;
        EXPECT_EQ(play(player, file.path, false, true), -1);
        ASSERT_NE(play(player, file.path, true, true), -1);
        EXPECT_TRUE(player.fellBack());
        EXPECT_EQ(player.soundPath(), CSoundPlayer::builtInSoundPath());
    }
}

// The disk output writing into a pipe that nobody reads stands for a sound
// server that does not answer: opening the output hangs. The caller's thread
// goes on; each load is given up after its time limit, the built-in sound is
// tried on its own, and what the hung loads bring later is given back.
TEST_F(SoundPlayerTest, AnOutputThatHangsNeverHoldsTheCallersThread) {
    const QString pipe = m_dir.filePath(QStringLiteral("hung-output"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(pipe));
    const QString sound = tone("hung.wav", 1000, 0.2);
    constexpr std::chrono::milliseconds kLimit{400};

    CSoundPlayer player;
    player.setLoadTimeLimit(kLimit);
    Outcome outcome(player);
    player.Play(sound, false, true);
    EXPECT_TRUE(player.isLoading());
    EXPECT_EQ(outcome.wait(int(kLimit.count()) * 5), -1);
    EXPECT_FALSE(player.isLoading());

    // Given up by its owner while it hangs.
    auto doomed = std::make_unique<CSoundPlayer>();
    doomed->Play(sound, true, true);
    doomed.reset();

    outcome.reset();
    player.Play(sound, true, true);
    spinFor(int(kLimit.count()) + 100);
    EXPECT_EQ(outcome.id(), 0);
    EXPECT_TRUE(player.isLoading());  // the built-in sound now

    // The server answers: the output opens and the built-in sound plays.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::atomic<bool> stopped = false;
    // Reads what the output writes until it has closed its end (or for 3 s
    // after the test is done with it).
    std::thread drain([&] {
        char buffer[4096];
        bool opened = false;
        std::chrono::steady_clock::time_point until{};
        while (true) {
            if (stopped && until == std::chrono::steady_clock::time_point{}) {
                until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            }
            if (stopped && std::chrono::steady_clock::now() > until) {
                break;
            }
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            opened = opened || n > 0;
            if (n == 0 && opened) {
                break;
            }
            if (n <= 0) {
                QThread::msleep(2);
            }
        }
    });
    EXPECT_GT(outcome.wait(), 0);
    EXPECT_TRUE(player.fellBack());
    EXPECT_EQ(player.soundPath(), CSoundPlayer::builtInSoundPath());
    player.Stop();
    stopped = true;
    drain.join();
    ::close(reader);
}

TEST_F(SoundPlayerTest, MissingFileWithoutFallBackPlaysNothing) {
    CSoundPlayer player;
    const QString notASound = m_dir.filePath(QStringLiteral("text.wav"));
    QFile file(notASound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a sound");
    file.close();

    EXPECT_EQ(play(player, m_dir.filePath(QStringLiteral("deleted.wav")), false, true), -1);
    EXPECT_EQ(play(player, notASound, false, true), -1);
    EXPECT_EQ(player.deviceId(), -1);
    player.Stop();
    waitMs(200);
    EXPECT_EQ(peak(output()), 0);
}

TEST_F(SoundPlayerTest, NoAudioOutputGivesMinusOneAndNothingElseFails) {
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    CSoundPlayer player;
    EXPECT_EQ(play(player, CSoundPlayer::builtInSoundName(), true, true), -1);
    EXPECT_EQ(player.deviceId(), -1);
    player.Stop();

    // The output is tried again with the next sound.
    qputenv("SDL_AUDIODRIVER", "disk");
    EXPECT_NE(play(player, tone("later.wav", 1000, 0.1), false, false), -1);
}

// What saving a task asks of its sound file: only a missing file or a
// regular one under the cap passes (the built-in sound stands in for a
// missing one).
TEST(SoundFileTest, TellsWhatANameStandsFor) {
    using Verdict = SoundFile::Verdict;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Unplayable& file : unplayableFiles(dir.path())) {
        const Verdict expected =
            file.path.endsWith(u"big.wav") ? Verdict::TooLarge : Verdict::NotRegular;
        EXPECT_EQ(SoundFile::inspect(file.path), expected) << file.what;
    }
    const QString atCap = dir.filePath(QStringLiteral("at-cap.mp3"));
    QFile cap(atCap);
    ASSERT_TRUE(cap.open(QIODevice::WriteOnly) && cap.resize(SoundFile::kMaxBytes));
    EXPECT_EQ(SoundFile::inspect(atCap), Verdict::Usable);
    EXPECT_EQ(SoundFile::inspect(CSoundPlayer::builtInSoundPath()), Verdict::Usable);
    EXPECT_EQ(SoundFile::inspect(dir.filePath(QStringLiteral("gone.wav"))), Verdict::Missing);
    EXPECT_EQ(SoundFile::inspect(atCap + QStringLiteral("/inside.wav")), Verdict::Missing);
}

}  // namespace
