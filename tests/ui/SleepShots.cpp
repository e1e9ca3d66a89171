/*
 * Stages an alarm that rings 25 minutes late and saves two pictures: the alert window itself, and
 * a bubble painted from the Notify call that the mocked daemon recorded. The alarm row is stored
 * and loaded into the manager before the clock moves on; the late execution and the alert window
 * follow in that order. The result is false when the alarm can't be loaded, the window isn't
 * exposed, the notification gets no server ID or a picture can't be saved.
 */
#include "SleepShots.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/main/ProgramIcon.h"
#include "platform/NotificationDaemonMock.h"
#include "support/Wait.h"

namespace {

// Writes the row with plain SQL, which bypasses the manager, and then has the manager load it by
// its ID. Returns 0 when the insert or the load fails.
int addAlarm(CClockManager& manager, const QString& due) {
    QSqlQuery q(manager.store().connection());
    q.prepare(
        QStringLiteral("insert into Clocks (clock_type, round_type, state, clock_name, "
                       "clock_content, warm_voice, stop_date) values (1, 0, 0, ?, ?, ?, ?)"));
    for (const QString& value :
         {QStringLiteral("起床"), QStringLiteral("今天九点有面试，带上简历。"),
          QStringLiteral("默认提示音"), due}) {
        q.addBindValue(value);
    }
    if (!q.exec()) {
        return 0;
    }
    const int id = q.lastInsertId().toInt();
    RecordSet row = manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
    return manager.ReloadById(row) != nullptr ? id : 0;
}

// A notification bubble as desktops draw one: icon, program, summary, body
// (read as markup, as the daemon that advertises it does) and the actions.
QImage drawNotice(const NotificationDaemonMock::Notice& notice) {
    constexpr int kWidth = 400;
    constexpr int kPad = 14;
    QTextDocument body;
    body.setDefaultFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    // Markup treats a bare line feed as a space, so line feeds have to become break tags.
    body.setHtml(QString(notice.body).replace(u'\n', QStringLiteral("<br>")));
    // The body gets what lies right of the icon: 400 - 3 * 14 - 48 = 310 pixels. The width has to
    // be set before the height is read, because wrapping decides the height.
    body.setTextWidth(kWidth - 3 * kPad - 48);
    QStringList labels;
    // The list alternates key and label, so the labels stand at the odd indexes.
    for (int i = 1; i < notice.actions.size(); i += 2) {
        labels << notice.actions.at(i);
    }
    const int textHeight = 22 + 22 + int(body.size().height());
    // With a body 40 pixels high the text takes 22 + 22 + 40 = 84, more than the icon's 48, and
    // the image becomes 14 + 84 + 14 + 34 + 14 = 160 high.
    const int height = kPad + std::max(48, textHeight) + kPad + 34 + kPad;

    QImage image(kWidth, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.5, 0.5, kWidth - 1, height - 1), 12, 12);
    p.fillPath(frame, QColor(48, 48, 52));
    p.drawPixmap(kPad, kPad, alarmProgramIcon().pixmap(48));
    const int textLeft = 2 * kPad + 48;
    p.setPen(QColor(190, 190, 195));
    p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    p.drawText(QRect(textLeft, kPad, kWidth - textLeft - kPad, 20),
               Qt::AlignLeft | Qt::AlignVCenter, notice.appName);
    p.setPen(Qt::white);
    QFont bold(QStringLiteral("Noto Sans CJK SC"), 11);
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(textLeft, kPad + 22, kWidth - textLeft - kPad, 22),
               Qt::AlignLeft | Qt::AlignVCenter, notice.summary);
    p.save();
    p.translate(textLeft, kPad + 44);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, QColor(230, 230, 230));
    body.documentLayout()->draw(&p, context);
    p.restore();
    const int buttonTop = height - kPad - 34;
    // Two labels give (400 - 3 * 14) / 2 = 179 pixels each. The lower bound of 1 avoids a division
    // by zero when there are no actions.
    const int buttonWidth =
        (kWidth - kPad * (int(labels.size()) + 1)) / std::max(1, int(labels.size()));
    p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    for (int i = 0; i < labels.size(); ++i) {
        const QRect button(kPad + i * (buttonWidth + kPad), buttonTop, buttonWidth, 34);
        QPainterPath shape;
        shape.addRoundedRect(button, 8, 8);
        p.fillPath(shape, QColor(72, 72, 78));
        p.setPen(Qt::white);
        p.drawText(button, Qt::AlignCenter, labels.at(i));
    }
    return image;
}

}  // namespace

bool saveSleepShots(const QDir& out, CClockManager& manager, ManualClock& clock,
                    TaskActions& actions, const NotificationDaemonMock& daemon) {
    clock.set(QDateTime(QDate(2024, 3, 1), QTime(7, 0)));
    const int alarm = addAlarm(manager, QStringLiteral("2024-03-01 07:00:00"));
    if (alarm == 0) {
        return false;
    }
    // Asleep from 06:50 to 07:25: the scheduler fires it late at resume.
    clock.set(QDateTime(QDate(2024, 3, 1), QTime(7, 25)));
    manager.ExecuteLateById(alarm, WallTime::fromText(u"2024-03-01 07:00:00"));
    CShowWarmDlg* alert = CShowWarmDlg::ShowFor(alarm, manager, actions);
    if (alert == nullptr || !QTest::qWaitForWindowExposed(alert)) {
        return false;
    }
    // Kept rather than acted on at once, so that the alert is still pictured and deleted when no
    // ID arrives within five seconds.
    const bool posted =
        velmora::test::waitUntil([&] { return alert->notification().serverId() != 0; }, 5000);
    QTest::qWait(800);  // the panel gives up on the closed port and shows its own page
    bool ok = alert->grab().save(out.filePath(QStringLiteral("alarmdesk-alert-late.png")));
    delete alert;
    if (!posted) {
        return false;
    }
    for (const SystemBusMock::Call& call : daemon.receivedCalls()) {
        if (call.method == u"Notify") {
            const QImage notice = drawNotice(NotificationDaemonMock::noticeOf(call));
            ok = notice.save(out.filePath(QStringLiteral("alarmdesk-notification.png"))) && ok;
        }
    }
    return ok;
}
