#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "shared/platform/CTimeAgent.h"

class QLabel;
class QListWidget;
namespace velmora::controls {
class CButtonEx;
}

// The tab "计时器": a stopwatch counting the 10 ms ticks of its own periodic
// timer (each tick is exactly 10 ms of the reading), with pause and resume,
// laps, and saving or copying the laps.
//
// Threads: OnTimer runs on the timer's thread; it only counts and asks the UI
// thread, once per pending change, to show the reading.
class CTimerDlg final : public QWidget, public velmora::platform::CTimeAgent {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTimerDlg)

public:
    enum class State { Idle, Running, Paused };

    explicit CTimerDlg(QWidget* parent = nullptr);
    ~CTimerDlg() override;

    // "HH:MM:SS hh" of a count of milliseconds (hours wrap after 59).
    static QString FormatReading(qint64 elapsedMs);
    static QString noDataMessage();  // "没有数据！"
    static QString savedMessage();   // "保存成功！"
    // What the user is told when `path` could not be written, and why.
    static QString saveFailedMessage(const QString& path, const QString& reason);

    void OnTimer(int timerId) override;

    void OnStartPause();  // "开始" / "暂停" / "继续"
    void OnStop();        // "停止"
    void OnReset();       // "复位"
    void OnLap();         // "记录"
    void OnClear();       // "清屏"
    void OnCopy();        // "复制": the laps, one a line, to the clipboard
    void OnSave();        // "保存"

    // Replaces the save dialog (tests): the function returns the chosen path
    // or nothing when the user cancels.
    void setFileChooser(std::function<std::optional<QString>()> chooser) {
        m_chooseFile = std::move(chooser);
    }

    State state() const { return m_state; }
    qint64 elapsedMs() const { return m_nElapsedMs; }
    // The reading on screen.
    QString display() const { return m_strDisplay; }
    QStringList laps() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setState(State state);
    // Starts counting from the current reading.
    void startCounting();
    // Stops counting at this moment: ticks that fell due before it but that a
    // busy machine had not yet delivered are counted too.
    void stopCounting();
    // The reading at `moment` of the current run (the count when not running).
    qint64 readingAt(std::chrono::steady_clock::time_point moment) const;
    void showReading();
    std::optional<QString> chooseFile();

    QLabel* m_pReading;
    velmora::controls::CButtonEx* m_pStartPause;
    velmora::controls::CButtonEx* m_pStop;
    velmora::controls::CButtonEx* m_pLap;
    velmora::controls::CButtonEx* m_pReset;
    QListWidget* m_pLaps;
    velmora::controls::CButtonEx* m_pClear;
    velmora::controls::CButtonEx* m_pCopy;
    velmora::controls::CButtonEx* m_pSave;
    State m_state = State::Idle;
    QString m_strDisplay;
    // After "停止" the last reading stays on screen while the count is zero.
    bool m_bReadingKept = false;
    std::atomic<bool> m_bShowPending{false};
    // Where the current run started, on the steady clock and in the count.
    std::chrono::steady_clock::time_point m_runStart;
    qint64 m_runStartMs = 0;
    std::function<std::optional<QString>()> m_chooseFile;
};
