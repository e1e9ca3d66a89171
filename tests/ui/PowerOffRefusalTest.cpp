#include <gtest/gtest.h>

#include <QSqlQuery>

#include "platform/LogindMock.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

class PowerOffRefusalTest : public MainWindowFixture {};

// The window's own desktop actions on a logind that refuses: the user is
// told, and the one-time task stays in the database (completed, so it can be
// restored from the expired list).
TEST_F(PowerOffRefusalTest, ARefusedPowerOffIsReportedAndTheTaskStaysStored) {
    LogindMock logind;
    ASSERT_TRUE(logind.isReady()) << logind.problem().toStdString();
    ASSERT_TRUE(logind.refuse(QStringLiteral("PowerOff"), QStringLiteral("b")));
    const int id = addRow({{QStringLiteral("clock_type"), 4},
                           {QStringLiteral("round_type"), 0},
                           {QStringLiteral("state"), 0},
                           {QStringLiteral("clock_name"), QStringLiteral("下班关机")},
                           {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 00:00:05")},
                           {QStringLiteral("bringForwardWarm"), 0},
                           {QStringLiteral("poffType"), 1}});
    CalarmdeskDlg& w = open();
    spinFor(1200);  // the scheduler has seen 00:00:00
    clock.set(at("2024-01-01 00:00:05"));

    ASSERT_TRUE(waitUntil([&] { return !messages.shown().isEmpty(); }, 5000));
    const QString text = messages.shown().front().text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("关机失败："))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Permission denied"))) << text.toStdString();
    const std::vector<LogindMock::Call> calls = logind.receivedCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().method, QStringLiteral("PowerOff"));

    QSqlQuery row(w.clockManager().store().connection());
    ASSERT_TRUE(row.exec(QStringLiteral("SELECT state FROM Clocks WHERE ID = %1").arg(id)));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 1);
}

}  // namespace
