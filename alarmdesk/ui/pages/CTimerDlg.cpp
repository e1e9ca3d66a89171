/*
 * Runs a stopwatch page whose count grows by 10 ms with each tick on the timer's thread, while the
 * label, laps and buttons are handled on the UI thread. Starting or resuming records a base on the
 * steady clock, from which readingAt adds ticks that are due but not yet delivered, so a lap or a
 * pause does not depend on how busy the machine is. The button handlers change the counting first
 * and call setState last, because stopCounting needs the state still to be Running. The laps live
 * in the list widget, from which copying and saving read them.
 */
#include "alarmdesk/ui/pages/CTimerDlg.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>

#include "shared/controls/CButtonEx.h"
#include "shared/controls/ColourContrast.h"
#include "shared/controls/OwnedModal.h"
#include "shared/controls/SkinColours.h"
#include "shared/controls/SkinPalette.h"
#include "shared/platform/AtomicFile.h"
#include "shared/platform/ThreadHandOff.h"
#include "shared/web/MessageBox.h"

using velmora::controls::CButtonEx;
using velmora::web::MessageBox;

namespace {

// The lap list: x 8, y 60, 292 wide, its bottom 18 above the page's.
constexpr int kLapsLeft = 8;
constexpr int kLapsTop = 60;
constexpr int kLapsWidth = 292;
constexpr int kLapsBottomGap = 18;
constexpr int kButtonWidth = 64;
constexpr int kButtonHeight = 26;
// 484 twips at 96 dots per inch.
constexpr int kReadingPixels = 32;

CButtonEx* makeButton(QWidget* parent, int id, const QString& text, const QRect& place) {
    auto* button = new CButtonEx(text, parent);
    button->setObjectName(QStringLiteral("id%1").arg(id));
    button->setGeometry(place);
    return button;
}

}  // namespace

CTimerDlg::CTimerDlg(QWidget* parent)
    : QWidget(parent),
      m_pReading(new QLabel(this)),
      m_pLaps(new QListWidget(this)),
      m_strDisplay(FormatReading(0)) {
    setObjectName(QStringLiteral("CTimerDlg"));
    velmora::controls::applySkinColours(this);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kReadingPixels);
    font.setBold(true);
    font.setItalic(true);
    m_pReading->setObjectName(QStringLiteral("id1054"));
    m_pReading->setFont(font);
    // Blue, lightened on the dark skin's background.
    const QColor reading = velmora::controls::legibleOn(
        QColor(0, 0, 255), velmora::controls::SkinPalette::skin().m_brBackground.color());
    m_pReading->setStyleSheet(QStringLiteral("color: %1;").arg(reading.name()));
    m_pReading->setTextFormat(Qt::PlainText);
    m_pReading->setGeometry(kLapsLeft, 8, kLapsWidth, 46);
    m_pReading->setText(m_strDisplay);

    const int buttonsLeft = kLapsLeft + kLapsWidth + 16;
    const int step = kButtonWidth + 6;
    auto rowButton = [&](int id, const QString& text, int column) {
        return makeButton(this, id, text,
                          QRect(buttonsLeft + column * step, 18, kButtonWidth, kButtonHeight));
    };
    m_pStartPause = rowButton(1047, QStringLiteral("开始"), 0);
    m_pStop = rowButton(1050, QStringLiteral("停止"), 1);
    m_pLap = rowButton(1049, QStringLiteral("记录"), 2);
    m_pReset = rowButton(1048, QStringLiteral("复位"), 3);
    auto columnButton = [&](int id, const QString& text, int row) {
        return makeButton(
            this, id, text,
            QRect(buttonsLeft, kLapsTop + row * (kButtonHeight + 8), kButtonWidth, kButtonHeight));
    };
    m_pClear = columnButton(1051, QStringLiteral("清屏"), 0);
    m_pCopy = columnButton(1052, QStringLiteral("复制"), 1);
    m_pSave = columnButton(1053, QStringLiteral("保存"), 2);
    m_pLaps->setObjectName(QStringLiteral("id1003"));

    connect(m_pStartPause, &CButtonEx::clicked, this, &CTimerDlg::OnStartPause);
    connect(m_pStop, &CButtonEx::clicked, this, &CTimerDlg::OnStop);
    connect(m_pLap, &CButtonEx::clicked, this, &CTimerDlg::OnLap);
    connect(m_pReset, &CButtonEx::clicked, this, &CTimerDlg::OnReset);
    connect(m_pClear, &CButtonEx::clicked, this, &CTimerDlg::OnClear);
    connect(m_pCopy, &CButtonEx::clicked, this, &CTimerDlg::OnCopy);
    connect(m_pSave, &CButtonEx::clicked, this, &CTimerDlg::OnSave);
    // Comes after the buttons are made, since setState writes to three of them.
    setState(State::Idle);
}

CTimerDlg::~CTimerDlg() {
    // OnTimer reaches this page's members: no tick may outlive them.
    StopTimer();
}

// Each unit is cut, not rounded: 3,723,450 ms is 62 whole minutes, so 1 hour and 2 minutes, then 3
// seconds and 450 / 10 = 45 hundredths, giving "01:02:03 45".
QString CTimerDlg::FormatReading(qint64 elapsedMs) {
    const qint64 hours = (elapsedMs / 60000 / 60) % 60;
    const qint64 minutes = (elapsedMs / 60000) % 60;
    const qint64 seconds = (elapsedMs / 1000) % 60;
    const qint64 hundredths = (elapsedMs % 1000) / 10;
    return QString::asprintf("%02lld:%02lld:%02lld %02lld", hours, minutes, seconds, hundredths);
}

QString CTimerDlg::noDataMessage() {
    return QStringLiteral("没有数据！");
}

QString CTimerDlg::savedMessage() {
    return QStringLiteral("保存成功！");
}

QString CTimerDlg::saveFailedMessage(const QString& path, const QString& reason) {
    return QStringLiteral("保存失败！无法写入文件：\n%1\n原因：%2").arg(path, reason);
}

void CTimerDlg::OnTimer(int timerId) {
    if (timerId != kTimerId) {
        return;
    }
    m_nElapsedMs += 10;
    // At most one request waits at a time, however slow the UI thread is.
    if (!m_bShowPending.exchange(true)) {
        velmora::platform::postTo(this, [this] {
            // Cleared before the count is read: a tick that arrives during the update then posts
            // another request, where clearing afterwards could leave that tick off the screen.
            m_bShowPending = false;
            // A request queued before OnStop may run after the count went to zero and would wipe
            // the reading kept on screen.
            if (!m_bReadingKept) {
                showReading();
            }
        });
    }
}

void CTimerDlg::showReading() {
    m_strDisplay = FormatReading(m_nElapsedMs);
    m_pReading->setText(m_strDisplay);
}

void CTimerDlg::setState(State state) {
    m_state = state;
    // Indexed by the value of State, so the order must match Idle, Running, Paused.
    static const QString captions[] = {QStringLiteral("开始"), QStringLiteral("暂停"),
                                       QStringLiteral("继续")};
    m_pStartPause->setText(captions[int(state)]);
    m_pStop->setEnabled(state != State::Idle);
    m_pLap->setEnabled(state == State::Running);
}

// The base is the count so far, so a pause adds nothing: paused at 1230 ms, the next run counts on
// from 1230. Both values must be set before the state becomes Running, when readingAt starts to
// use them.
void CTimerDlg::startCounting() {
    m_runStart = std::chrono::steady_clock::now();
    m_runStartMs = m_nElapsedMs;
    StartTimer();
}

qint64 CTimerDlg::readingAt(std::chrono::steady_clock::time_point moment) const {
    const qint64 counted = m_nElapsedMs;
    if (m_state != State::Running) {
        return counted;
    }
    // The timer's deadlines are its start plus whole periods; those passed by
    // `moment` count, whether or not its thread got to run for them yet.
    const qint64 due = m_runStartMs + (moment - m_runStart) / kPeriod * kPeriod.count();
    // With a 10 ms period, a run begun at a count of 500 has passed 4 deadlines after 47 ms, so
    // 540 is due; if just 3 ticks arrived, the count is 530 and 540 is returned. Taking the larger
    // keeps the reading from falling below the ticks already counted.
    return std::max(counted, due);
}

// Needs the state still to be Running, or readingAt returns the bare count. The count is compared
// again after StopTimer because a tick may have been added since the reading was taken, and the
// count must not go back.
void CTimerDlg::stopCounting() {
    const qint64 reading = readingAt(std::chrono::steady_clock::now());
    StopTimer();
    m_nElapsedMs = std::max<qint64>(m_nElapsedMs, reading);
}

void CTimerDlg::OnStartPause() {
    switch (m_state) {
        case State::Idle:
            StopTimer();
            // Zeroed before startCounting, which takes the current count as its base.
            m_nElapsedMs = 0;
            m_bReadingKept = false;
            showReading();
            m_pLaps->clear();
            startCounting();
            setState(State::Running);
            break;
        case State::Running:
            stopCounting();
            showReading();  // the last tick's reading, whatever is still queued
            setState(State::Paused);
            break;
        case State::Paused:
            startCounting();
            setState(State::Running);
            break;
    }
}

// Unlike OnReset, keeps the laps and the last reading on screen; the next start clears both. The
// reading is shown before the count is zeroed, and m_bReadingKept then holds back display requests
// still queued.
void CTimerDlg::OnStop() {
    if (m_state == State::Running) {
        stopCounting();
        showReading();
    }
    StopTimer();
    m_bReadingKept = true;
    m_nElapsedMs = 0;
    setState(State::Idle);
}

// Works from each state, as setState leaves this button enabled, and discards the laps along with
// the count.
void CTimerDlg::OnReset() {
    StopTimer();
    m_nElapsedMs = 0;
    m_bReadingKept = false;
    showReading();
    m_pLaps->clear();
    setState(State::Idle);
}

void CTimerDlg::OnLap() {
    // The reading at the click, even when the last ticks are still on their way.
    m_pLaps->addItem(FormatReading(readingAt(std::chrono::steady_clock::now())));
    m_pLaps->setCurrentRow(m_pLaps->count() - 1);
}

void CTimerDlg::OnClear() {
    m_pLaps->clear();
}

QStringList CTimerDlg::laps() const {
    QStringList texts;
    for (int i = 0; i < m_pLaps->count(); ++i) {
        texts << m_pLaps->item(i)->text();
    }
    return texts;
}

void CTimerDlg::OnCopy() {
    if (m_pLaps->count() == 0) {
        MessageBox::inform(this, noDataMessage());
        return;
    }
    // Joined with a bare newline and none after the last lap, unlike the file of OnSave, where
    // each line ends in CR LF.
    QGuiApplication::clipboard()->setText(laps().join(u'\n'));
}

void CTimerDlg::OnSave() {
    if (m_pLaps->count() == 0) {
        MessageBox::inform(this, noDataMessage());
        return;
    }
    const std::optional<QString> path = chooseFile();
    if (!path || path->isEmpty()) {
        return;
    }
    QByteArray text;
    for (const QString& lap : laps()) {
        // Latin-1 loses nothing here, since a lap holds just digits, colons and a space.
        text += lap.toLatin1() + "\r\n";
    }
    // A failed write leaves any previous file whole and is never called saved.
    const velmora::platform::WriteResult written =
        velmora::platform::writeFileAtomically(*path, text);
    if (!written) {
        MessageBox::inform(this, saveFailedMessage(*path, written.error));
        return;
    }
    MessageBox::inform(this, savedMessage());
}

std::optional<QString> CTimerDlg::chooseFile() {
    if (m_chooseFile) {
        return m_chooseFile();
    }
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.txt"));
    // A name typed without a suffix gets this one: "laps" is saved as "laps.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (velmora::controls::execOwnedModal(dialog) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

void CTimerDlg::closeEvent(QCloseEvent* event) {
    // Stops counting as a pause does, so the buttons tell the truth.
    if (m_state == State::Running) {
        // In Running this call pauses; the check above matters because in Paused the same call
        // would resume.
        OnStartPause();
    }
    QWidget::closeEvent(event);
}

void CTimerDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list gets its place here, so its height follows the page: 400 pixels give 400 - 60 - 18
    // = 322, and a page lower than 78 gives 0 instead of a negative height.
    m_pLaps->setGeometry(kLapsLeft, kLapsTop, kLapsWidth,
                         std::max(0, height() - kLapsTop - kLapsBottomGap));
}
