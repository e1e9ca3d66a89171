/*
 * Sends wake times through the client to the real helper and compares two results: the outcome the
 * client reports and the text left in the fake wakealarm file. Each test gets its own bus, helper
 * and folder from the fixture, with polkit allowing the action until a test says otherwise.
 * Requests go through ask, which turns the asynchronous answer into a return value.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>

#include "WakeHelperBus.h"
#include "shared/platform/WakeHelperClient.h"
#include "support/Wait.h"

using velmora::platform::WakeHelperClient;
using Outcome = WakeHelperClient::Outcome;

namespace {

class WakeHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_helper = std::make_unique<WakeHelperBus>();
        ASSERT_TRUE(m_helper->isReady()) << m_helper->problem().toStdString();
        m_helper->allow(true);
    }

    // Sends `wakeTime` and waits for the helper's answer.
    WakeHelperClient::Answer ask(qint64 wakeTime) {
        std::optional<WakeHelperClient::Answer> answer;
        QObject context;
        WakeHelperClient(m_helper->bus()).setWakeTime(wakeTime, &context, [&](const auto& given) {
            answer = given;
        });
        EXPECT_TRUE(velmora::test::waitUntil([&] { return answer.has_value(); }, 15000));
        // On a timeout the expectation above has already failed the test, so this Refused cannot
        // pass for a real refusal.
        return answer.value_or(WakeHelperClient::Answer{Outcome::Refused, QStringLiteral("none")});
    }

    std::unique_ptr<WakeHelperBus> m_helper;
};

TEST_F(WakeHelperTest, SetsAndClearsTheClocksWakeAlarm) {
    const qint64 wakeTime = QDateTime::currentSecsSinceEpoch() + 3600;
    const auto first = ask(wakeTime);
    EXPECT_EQ(first.outcome, Outcome::Done) << first.detail.toStdString();
    // The file holds decimal seconds since the epoch and a newline, such as "1800000000\n".
    EXPECT_EQ(m_helper->wakeAlarm(), QByteArray::number(wakeTime) + '\n');
    // A second time replaces the first (the kernel needs a clear in between).
    EXPECT_EQ(ask(wakeTime + 60).outcome, Outcome::Done);
    EXPECT_EQ(m_helper->wakeAlarm(), QByteArray::number(wakeTime + 60) + '\n');
    EXPECT_EQ(ask(0).outcome, Outcome::Done);
    // Zero clears the alarm, which puts back the text the file started with.
    EXPECT_EQ(m_helper->wakeAlarm(), "0\n");
    EXPECT_TRUE(m_helper->helperLog().contains(QStringLiteral("request from")));
}

TEST_F(WakeHelperTest, RefusesTimesInThePastOrOverAYearAhead) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A minute ago, a negative time, and 367 days ahead, which is more than even a leap year; 360
    // days is accepted below.
    for (const qint64 wakeTime : {now - 60, qint64(-5), now + 367LL * 24 * 3600}) {
        // The helper writes numbers, so this word shows up any write, even a clear. It is put back
        // for each time.
        m_helper->setWakeAlarm("untouched");
        const auto answer = ask(wakeTime);
        EXPECT_EQ(answer.outcome, Outcome::Refused) << wakeTime;
        EXPECT_EQ(m_helper->wakeAlarm(), "untouched") << wakeTime;
    }
    EXPECT_EQ(ask(now + 360LL * 24 * 3600).outcome, Outcome::Done);
}

TEST_F(WakeHelperTest, AsksPolkitForTheCallerAndObeysARefusal) {
    m_helper->allow(false);
    // Cleared after allow, so that only calls caused by the request are counted below.
    m_helper->polkit().clearCalls();
    m_helper->setWakeAlarm("untouched");
    const auto answer = ask(QDateTime::currentSecsSinceEpoch() + 3600);
    EXPECT_EQ(answer.outcome, Outcome::NotAuthorised) << answer.detail.toStdString();
    EXPECT_EQ(m_helper->wakeAlarm(), "untouched");
    EXPECT_EQ(WakeHelperClient::explanation(answer.outcome),
              QStringLiteral("无法唤醒电脑：没有权限"));
    const auto calls = m_helper->polkit().receivedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, QStringLiteral("CheckAuthorization"));
    // Argument 0 is the subject being checked; argument 1 is the action's ID.
    EXPECT_EQ(calls[0].arguments.value(1).toString(),
              QStringLiteral("org.velmora.wakehelper.set-wake-time"));
}

TEST_F(WakeHelperTest, AMissingHelperIsToldApart) {
    EXPECT_TRUE(WakeHelperClient(m_helper->bus()).isInstalled());
    m_helper->stopHelper();
    // The bus drops the name some time after the process ends, so its absence is waited for.
    ASSERT_TRUE(
        velmora::test::waitUntil([&] { return !WakeHelperClient(m_helper->bus()).isInstalled(); }));
    const auto answer = ask(QDateTime::currentSecsSinceEpoch() + 3600);
    EXPECT_EQ(answer.outcome, Outcome::NotInstalled) << answer.detail.toStdString();
    EXPECT_EQ(WakeHelperClient::explanation(answer.outcome),
              QStringLiteral("无法唤醒电脑：没有安装唤醒服务"));
}

}  // namespace
