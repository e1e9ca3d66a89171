#pragma once

#include <QStatusBar>
#include <QTime>

class ElidedLabel;
class QLabel;
class QProgressBar;

// The reader's status bar: command prompts, the open book's name in red, its
// progress as a bar and in per cent, and a clock updated every second.
class ReaderStatusBar final : public QStatusBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReaderStatusBar)

public:
    explicit ReaderStatusBar(QWidget* parent = nullptr);

    // A command prompt in the first pane; an empty one brings back "就绪".
    void showPrompt(const QString& prompt);
    // A name too long for its pane ends in "…"; the pane's tooltip has it whole.
    void setBookName(const QString& name);
    // `text` as "12.34%", `percent` the whole per cent for the bar.
    void setProgress(const QString& text, int percent);
    void showTime(QTime now);

    QLabel* promptPane() const { return m_pPrompt; }
    ElidedLabel* bookNamePane() const { return m_pName; }
    QProgressBar* progressPane() const { return m_pBar; }
    QLabel* percentPane() const { return m_pPercent; }
    QLabel* clockPane() const { return m_pClock; }

private:
    QLabel* m_pPrompt;
    ElidedLabel* m_pName;
    QProgressBar* m_pBar;
    QLabel* m_pPercent;
    QLabel* m_pFiller;
    QLabel* m_pClock;
};
