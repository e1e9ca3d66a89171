#pragma once

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;

// "温馨提示": offers to start the program with the desktop when it does not
// yet, and closes itself after 15 seconds. "不再提示" with "手动启动" (or the
// window's close button) stops the question for good through the flag
// autorunwarm of the per-user settings.
class CAutoRunWarmDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAutoRunWarmDlg)

public:
    static constexpr int TIMER_AUTORUN_CLOSE = 6024;
    static constexpr int kTimerPeriodMs = 1000;
    static constexpr int kSeconds = 15;

    // Runs the prompt modally to `parent`'s window unless the user asked not
    // to be asked again or the entry `name` exists. True when it ran.
    static bool CheckAutorunPrompt(const QString& name, QWidget* parent = nullptr);
    // Whether the flag allows asking (autorunwarm is not 0).
    static bool isPromptWanted();

    explicit CAutoRunWarmDlg(QString name, QWidget* parent = nullptr);

    // Modal to the window it belongs to.
    int DoModal();
    void OnTimer(int nIDEvent);
    const QTimer& closeTimer() const { return m_timer; }

    int m_nSecondsLeft = kSeconds;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc: as "手动启动".
    void reject() override;

private:
    void OnStartWithDesktop();
    void OnManualStart();
    void OnRemindLater();
    void showSecondsLeft();
    // Writes autorunwarm = 0 when "不再提示" is checked.
    void rememberChoice();
    // A choice that could not be stored.
    void tell(const QString& failure);
    void finish(int result);

    QString m_strName;
    QTimer m_timer;
    QCheckBox* m_pNoMore = nullptr;  // 1017
    QLabel* m_pCountdown = nullptr;  // 1055
    bool m_bFinished = false;
};
