/*
 * Turns each query or action into one or more xdotool runs, all going through run(), which waits
 * for the process and judges it by its exit code. Only the environment is kept between calls;
 * window ids travel as the text xdotool printed. A failed run becomes an empty result for queries
 * and false for actions.
 */
#include "support/XDoTool.h"

#include <QProcess>

namespace velmora::test {

std::optional<QStringList> XDoTool::run(const QStringList& arguments) const {
    QProcess xdotool;
    xdotool.setProcessEnvironment(m_environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // Also false when xdotool could not be started; kill() then has nothing to do.
    if (!xdotool.waitForFinished(10000)) {
        xdotool.kill();
        xdotool.waitForFinished(1000);
        return std::nullopt;
    }
    if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0) {
        return std::nullopt;
    }
    QStringList lines = QString::fromUtf8(xdotool.readAllStandardOutput()).split(u'\n');
    // "12\n34\n" splits into "12", "34" and "", and the last is dropped. Empty output still splits
    // into one empty string, so there is an item to remove.
    lines.removeLast();  // after the last newline
    return lines;
}

QStringList XDoTool::search(const QStringList& criteria) const {
    // xdotool search ends with 1 when nothing matches.
    return run(QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + criteria)
        .value_or(QStringList());
}

QString XDoTool::title(const QString& window) const {
    // value(0) gives an empty string on an empty list, so a window that vanished reads like an
    // untitled one.
    return run({QStringLiteral("getwindowname"), window}).value_or(QStringList()).value(0);
}

QStringList XDoTool::visibleWindowTitles(qint64 pid) const {
    QStringList titles;
    // Each window costs a further xdotool run, and one that closes in between adds an empty title.
    for (const QString& window : search({QStringLiteral("--pid"), QString::number(pid)})) {
        titles += title(window);
    }
    return titles;
}

QString XDoTool::visibleWindow(qint64 pid, const QString& windowTitle) const {
    for (const QString& window : search({QStringLiteral("--pid"), QString::number(pid)})) {
        if (title(window) == windowTitle) {
            return window;
        }
    }
    return {};
}

QStringList XDoTool::visibleWindowsOfClass(const QString& windowClass) const {
    return search({QStringLiteral("--class"), windowClass});
}

QStringList XDoTool::windowsOfClass(const QString& windowClass) const {
    return run({QStringLiteral("search"), QStringLiteral("--class"), windowClass})
        .value_or(QStringList());
}

QSize XDoTool::size(const QString& window) const {
    const QStringList geometry =
        run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
            .value_or(QStringList());
    // Starts as -1 by -1, so it stays empty if the run failed or a line is missing. "WIDTH=800"
    // gives 800 from position 6 on.
    QSize size;
    for (const QString& line : geometry) {
        if (line.startsWith(QStringLiteral("WIDTH="))) {
            size.setWidth(line.mid(6).toInt());
        } else if (line.startsWith(QStringLiteral("HEIGHT="))) {
            size.setHeight(line.mid(7).toInt());
        }
    }
    return size;
}

bool XDoTool::click(const QString& window, int button) const {
    const QSize area = size(window);
    // An 800 by 600 window is clicked at 400, 300; without a usable size nothing is pressed.
    return !area.isEmpty() && clickAt(window, area.width() / 2, area.height() / 2, button);
}

bool XDoTool::clickAt(const QString& window, int x, int y, int button) const {
    // Move and click share one command, so the pointer is placed before the button is pressed.
    return run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                QString::number(y), QStringLiteral("click"), QString::number(button)})
        .has_value();
}

bool XDoTool::key(const QStringList& keys, int delayMs) const {
    return run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                           QString::number(delayMs)} +
               keys)
        .has_value();
}

bool XDoTool::keyDown(const QString& key) const {
    return run({QStringLiteral("keydown"), key}).has_value();
}

bool XDoTool::keyUp(const QString& key) const {
    return run({QStringLiteral("keyup"), key}).has_value();
}

}  // namespace velmora::test
