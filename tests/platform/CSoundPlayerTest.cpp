#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <vector>

#include "shared/platform/CSoundPlayer.h"

using velmora::platform::CSoundPlayer;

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
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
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
    const int id = player.Play(tone("once.wav", 4000, 0.3), false, false);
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
    ASSERT_NE(keeper.Play(tone("silence.wav", 0, 0.1), false, true), -1);
    CSoundPlayer player;
    ASSERT_NE(player.Play(tone("loop.wav", 3000, 0.2), false, true), -1);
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
    ASSERT_NE(first.Play(tone("a.wav", 1000, 0.2), false, true), -1);
    ASSERT_NE(second.Play(tone("b.wav", 2000, 0.2), false, true), -1);
    waitMs(400);
    EXPECT_EQ(peak(output()), 3000);

    // A second Play on the same player stops its first sound; the other
    // player keeps sounding.
    const qsizetype replacedAt = outputLength();
    ASSERT_NE(first.Play(tone("c.wav", 500, 0.2), false, true), -1);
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
    ASSERT_NE(first.Play(file, false, true), -1);
    ASSERT_NE(second.Play(file, false, true), -1);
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
    ASSERT_NE(once.Play(tone("short.wav", 300, 0.05), false, false), -1);
    waitMs(300);
    CSoundPlayer after;
    ASSERT_NE(after.Play(file, false, true), -1);
    once.Stop();
    const qsizetype lateStopAt = outputLength();
    waitMs(400);
    EXPECT_EQ(peak(output(), lateStopAt + kStopSlack), 2000);
}

TEST_F(SoundPlayerTest, BuiltInSoundByNameAndAsFallBack) {
    ASSERT_TRUE(QFile::exists(CSoundPlayer::builtInSoundPath()));
    std::vector<std::unique_ptr<CSoundPlayer>> players;
    for (const QString& name : {CSoundPlayer::builtInSoundName(),
                                m_dir.filePath(QStringLiteral("deleted.wav")), QString()}) {
        players.push_back(std::make_unique<CSoundPlayer>());
        EXPECT_NE(players.back()->Play(name, true, false), -1) << name.toStdString();
    }
    waitMs(300);
    EXPECT_GT(peak(output()), 1000);
}

TEST_F(SoundPlayerTest, MissingFileWithoutFallBackPlaysNothing) {
    CSoundPlayer player;
    const QString notASound = m_dir.filePath(QStringLiteral("text.wav"));
    QFile file(notASound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a sound");
    file.close();

    EXPECT_EQ(player.Play(m_dir.filePath(QStringLiteral("deleted.wav")), false, true), -1);
    EXPECT_EQ(player.Play(notASound, false, true), -1);
    EXPECT_EQ(player.deviceId(), -1);
    player.Stop();
    waitMs(200);
    EXPECT_EQ(peak(output()), 0);
}

TEST_F(SoundPlayerTest, NoAudioOutputGivesMinusOneAndNothingElseFails) {
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    CSoundPlayer player;
    EXPECT_EQ(player.Play(CSoundPlayer::builtInSoundName(), true, true), -1);
    EXPECT_EQ(player.deviceId(), -1);
    player.Stop();

    // The output is tried again with the next sound.
    qputenv("SDL_AUDIODRIVER", "disk");
    EXPECT_NE(player.Play(tone("later.wav", 1000, 0.1), false, false), -1);
}

}  // namespace
