#pragma once

#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <optional>

namespace velmora::test {

// xdotool on one X display: the windows a process shows, clicks and key
// presses. Titles are read with getwindowname, because a search by name does
// not match the Chinese titles the programs use.
class XDoTool final {
public:
    explicit XDoTool(QProcessEnvironment environment) : m_environment(std::move(environment)) {}

    // Titles of the mapped windows of process `pid` (an untitled one as "").
    QStringList visibleWindowTitles(qint64 pid) const;
    // The first mapped window of `pid` titled `windowTitle`, or empty.
    QString visibleWindow(qint64 pid, const QString& windowTitle) const;
    // Mapped windows of class `windowClass`.
    QStringList visibleWindowsOfClass(const QString& windowClass) const;
    // Windows of class `windowClass`, mapped or not.
    QStringList windowsOfClass(const QString& windowClass) const;

    // Moves the pointer into the middle of `window` and presses `button`
    // (1 left, 3 right).
    bool click(const QString& window, int button) const;
    // Width and height of `window`, or an empty size.
    QSize size(const QString& window) const;
    // Moves the pointer to (`x`, `y`) inside `window` and presses `button`.
    bool clickAt(const QString& window, int x, int y, int button) const;
    // Presses each key in turn ("Up", "Return", "alt+q"), `delayMs` apart.
    bool key(const QStringList& keys, int delayMs = 100) const;
    // Presses `key` and holds it (the X server repeats it) until keyUp.
    bool keyDown(const QString& key) const;
    bool keyUp(const QString& key) const;

private:
    // Lines of xdotool's output, or nothing when it failed.
    std::optional<QStringList> run(const QStringList& arguments) const;
    // Mapped windows matching `criteria`.
    QStringList search(const QStringList& criteria) const;
    QString title(const QString& window) const;

    QProcessEnvironment m_environment;
};

}  // namespace velmora::test
