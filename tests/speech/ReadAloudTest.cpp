#include <gtest/gtest.h>

#include "shared/platform/Gb18030.h"
#include "speech/FakeSpeech.h"
#include "velreader/speech/ReadAloud.h"

namespace {

using velmora::platform::fromGb18030;
using velmora::platform::toGb18030;
using velmora::test::FakeSpeech;

class ReadAloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<FakeSpeech>(m_log);
        m_speech = backend.get();
        m_player = std::make_unique<ReadAloud>(std::move(backend));
        QObject::connect(m_player.get(), &ReadAloud::sentenceStarted,
                         [this](qint32 first, qint32 end) {
                             m_marked.append(fromGb18030(m_text.bytes().mid(first, end - first)));
                         });
    }

    bool play(const QString& book, qint32 from) {
        m_text = BookText(toGb18030(book), TextEncoding::Gb18030);
        QString reason;
        return m_player->play(m_text, from, reason);
    }

    FakeSpeech::Log m_log;
    FakeSpeech* m_speech = nullptr;
    std::unique_ptr<ReadAloud> m_player;
    BookText m_text;
    QStringList m_marked;
};

TEST_F(ReadAloudTest, ReadsSentenceAfterSentenceOnIntoTheNextChapterToTheEnd) {
    const QString book = QStringLiteral(
        "第1章 开始\r\n　　他来了。她走了！\r\n第2章 继续\r\n　　天亮了“真好。”𠀀字结尾");
    // From the second sentence of chapter 1.
    const qint32 from =
        static_cast<qint32>(toGb18030(QStringLiteral("第1章 开始\r\n　　他来了。")).size());
    ASSERT_TRUE(play(book, from));
    EXPECT_EQ(m_player->state(), ReadAloud::State::Playing);
    const QStringList sentences = {QStringLiteral("她走了！"), QStringLiteral("第2章 继续"),
                                   QStringLiteral("天亮了“真好。”"), QStringLiteral("𠀀字结尾")};
    for (int k = 0; k < sentences.size(); ++k) {
        // One at a time: the next waits for the one before.
        ASSERT_EQ(m_log.spoken.size(), k + 1);
        EXPECT_EQ(m_log.spoken.last(), sentences.at(k));
        EXPECT_EQ(m_marked.last(), sentences.at(k));  // the bytes shown are the ones said
        m_speech->finishCurrent();
    }
    EXPECT_EQ(m_log.spoken.size(), sentences.size());
    EXPECT_EQ(m_player->state(), ReadAloud::State::Stopped);
}

// A pause drops the sentence being said and resuming says it again from its
// start; the end of a dropped utterance arriving late skips nothing.
TEST_F(ReadAloudTest, PauseDropsTheSentenceResumeSaysItAgainAndAStaleEndIsIgnored) {
    ASSERT_TRUE(play(QStringLiteral("一。二。三。四。"), 0));
    m_player->pause();
    EXPECT_EQ(m_player->state(), ReadAloud::State::Paused);
    m_speech->finish(1);  // the service's end of the dropped sentence
    EXPECT_EQ(m_log.spoken.size(), 1);
    m_player->resume();
    EXPECT_EQ(m_player->state(), ReadAloud::State::Playing);
    ASSERT_EQ(m_log.spoken, (QStringList{QStringLiteral("一。"), QStringLiteral("一。")}));
    EXPECT_EQ(m_marked, (QStringList{QStringLiteral("一。"), QStringLiteral("一。")}));
    m_player->setRate(25);
    m_speech->finishCurrent();
    EXPECT_EQ(m_log.spoken.last(), QStringLiteral("二。"));
    EXPECT_EQ(m_player->reached(), 4);  // 二 starts after 一。
    m_player->stop();
    EXPECT_EQ(m_player->state(), ReadAloud::State::Stopped);
    // Started again at once; the end of the cancelled utterance arrives
    // late and must not skip the sentence being said now.
    ASSERT_TRUE(play(QStringLiteral("一。二。三。四。"), 0));
    m_speech->finish(3);
    EXPECT_EQ(m_log.spoken.size(), 4);
    m_speech->finishCurrent();
    EXPECT_EQ(m_log.spoken.last(), QStringLiteral("二。"));
    EXPECT_EQ(m_log.calls, (QStringList{QStringLiteral("open"), QStringLiteral("rate 0"),
                                        QStringLiteral("cancel"), QStringLiteral("rate 25"),
                                        QStringLiteral("cancel")}));
}

TEST_F(ReadAloudTest, WithoutASpeechServiceNothingStarts) {
    m_log.available = false;
    m_text = BookText(toGb18030(QStringLiteral("一。")), TextEncoding::Gb18030);
    QString reason;
    EXPECT_FALSE(m_player->play(m_text, 0, reason));
    EXPECT_EQ(reason, QStringLiteral("没有语音服务"));
    EXPECT_EQ(m_player->state(), ReadAloud::State::Stopped);
    EXPECT_TRUE(m_log.spoken.isEmpty());
    EXPECT_TRUE(m_marked.isEmpty());
}

}  // namespace
