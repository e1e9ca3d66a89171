#!/usr/bin/python3
"""Reads the AT-SPI tree of the real programs, as a screen reader does.

Run inside a private session bus (dbus-run-session). Starts a private Xvfb,
the accessibility bus, then each program once with accessibility on, and
checks a table of windows: every control a user can act on is named, the
lists are named tables whose links press like clicks.

usage: atspi_tree.py ALARMDESK VELREADER
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

ACTIONABLE = {
    "push button", "toggle button", "check box", "radio button", "page tab",
    "link", "combo box", "menu item", "spin button", "slider", "entry",
    "table", "tree", "tree table", "list", "text", "password text",
}

failures = []
checked = [0]


def check(condition, what):
    checked[0] += 1
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def start_display(root):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def environment(root, display):
    env = dict(os.environ)
    for sub in ("config", "data", "cache", "runtime"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    os.chmod(os.path.join(root, "runtime"), 0o700)
    env.update({
        "HOME": root,
        "XDG_CONFIG_HOME": os.path.join(root, "config"),
        "XDG_DATA_HOME": os.path.join(root, "data"),
        "XDG_CACHE_HOME": os.path.join(root, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
        "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "NO_AT_BRIDGE": "0",
    })
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XAUTHORITY", None)
    return env


def seed_alarm_data(root):
    """One note, so the notes list has a row with its links; no autorun prompt;
    both programs' pages on a closed port of this machine (no name to look up)."""
    for program, extra in (("alarmdesk", "[alarmdesk]\nautorunwarm=0\n"), ("velreader", "")):
        profile = os.path.join(root, "config", "velmora", program)
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "profile.ini"), "w") as f:
            f.write(extra + "[server]\nsite_root=http://127.0.0.1:9\n")
    folder = os.path.join(root, "data", "velmora", "alarmdesk")
    os.makedirs(folder, exist_ok=True)
    db = sqlite3.connect(os.path.join(folder, "Clocks.db"))
    columns = ("ID INTEGER PRIMARY KEY AUTOINCREMENT, clock_name TEXT, clock_type INTEGER, "
               "clock_content TEXT, round_type INTEGER, state INTEGER NOT NULL DEFAULT 0, "
               "addDate TEXT, warm_voice TEXT, warm_sec INTEGER NOT NULL DEFAULT 0, "
               "bCalendarType INTEGER NOT NULL DEFAULT 0, stop_date TEXT, round_days TEXT, "
               "every_month INTEGER, every_day INTEGER, start_time TEXT, "
               "interval_Miniter INTEGER, appPath TEXT, bringForwardWarm INTEGER, "
               "poffType INTEGER")
    db.execute("CREATE TABLE Clocks (%s)" % columns)
    db.execute("CREATE TABLE tb_note (ID INTEGER PRIMARY KEY AUTOINCREMENT, content TEXT, "
               "lastEditDate TEXT)")
    db.execute("INSERT INTO tb_note (content, lastEditDate) VALUES (?, ?)",
               ("买牛奶", "2026-01-02 03:04:05"))
    db.commit()
    db.close()


def wait_for(condition, timeout=20.0, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = condition()
        except Exception:  # the tree changes under us while windows come and go
            value = None
        if value:
            return value
        time.sleep(step)
    return None


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from walk(child, depth + 1)


def role(node):
    return node.getRoleName()


def showing(node):
    import pyatspi
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find(root, wanted_role=None, name=None, starts=None, only_showing=False):
    for node in walk(root):
        try:
            if wanted_role and role(node) != wanted_role:
                continue
            if name is not None and node.name != name:
                continue
            if starts is not None and not node.name.startswith(starts):
                continue
            if only_showing and not showing(node):
                continue
            return node
        except Exception:
            continue
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "Press"):
            return action.doAction(i)
    return action.doAction(0) if action.nActions else False


def application(name):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def unnamed_controls(window):
    """Showing controls a user can act on that have no name."""
    missing = []
    for node in walk(window):
        try:
            if role(node) in ACTIONABLE and showing(node) and not node.name.strip():
                parent = node.parent
                # A table's cells are named by their text: an empty cell is empty.
                if role(node) == "text" and parent is not None and role(parent) == "table cell":
                    continue
                missing.append("%s in %s" % (role(node), path(parent)))
        except Exception:
            continue
    return missing


def path(node):
    parts = []
    while node is not None and len(parts) < 6:
        try:
            parts.append("%s '%s'" % (role(node), node.name))
            node = node.parent
        except Exception:
            break
    return " < ".join(parts)


def check_window(label, window):
    check(window is not None, "%s: window found" % label)
    if window is None:
        return
    missing = unnamed_controls(window)
    check(not missing, "%s: every control named (unnamed: %s)" % (label, missing))


def alarm_windows(app):
    main = wait_for(lambda: find(app, name="Velmora闹钟"))
    check_window("alarmdesk main window", main)
    if main is None:
        return
    for name in ("菜单", "最小化", "关闭"):
        check(find(main, "push button", name) is not None, "caption button %s" % name)
    tabs = [n.name for n in walk(main) if role(n) == "page tab"]
    for name in ("首页", "闹钟", "执行程序", "定时关机", "倒计时", "计时器", "记事本"):
        check(name in tabs, "page tab %s (tabs: %s)" % (name, tabs))
    tables = [n for n in walk(main) if role(n) == "table"]
    check(len(tables) >= 6, "six lists (found %d)" % len(tables))
    for table in tables:
        check(table.name.strip() != "", "a list is a named table")
    check(find(main, starts="时钟 ") is not None, "the analog clock tells the time")
    for name in ("首页推荐", "天气预报"):
        check(find(main, name=name, only_showing=True) is not None,
              "the home tab's web panel %s is named" % name)
    check(find(main, "status bar", "状态栏") is not None, "the status strip is named (%s)" % [
        path(n) for n in walk(main) if n.name == "状态栏"])

    # The notes page: its row's links press like clicks.
    press(find(main, "page tab", "记事本"))
    notes = wait_for(lambda: find(main, "table", "记事本列表", only_showing=True))
    check(notes is not None, "the notes list shows")
    if notes is None:
        return
    table = notes.queryTable()
    check(table.nRows == 1, "the notes list has its row")
    links = {}
    for column in range(table.nColumns):
        cell = table.getAccessibleAt(0, column)
        for i in range(cell.childCount):
            link = cell.getChildAtIndex(i)
            links[link.name] = link
            check(role(link) == "link", "%s is a link" % link.name)
    check(set(links) >= {"修改", "删除"}, "the row's links (found %s)" % list(links))
    if "删除" not in links:
        return
    press(links["删除"])
    ask = wait_for(lambda: find(app, name="确认删除？"), timeout=10)
    check(ask is not None, "删除 asks 确认删除？")
    if ask is not None:
        box = ask
        while box is not None and role(box) not in ("dialog", "alert", "frame", "window"):
            box = box.parent
        check_window("the delete question", box)
        no = next((n for n in walk(box) if role(n) == "push button"
                   and n.name.replace("&", "").startswith(("否", "取消", "No"))), None)
        check(no is not None, "the question has a no button (buttons: %s)" % [
            n.name for n in walk(box) if role(n) == "push button"])
        if no is not None:
            press(no)
            check(wait_for(lambda: find(app, name="确认删除？") is None, timeout=10),
                  "the question closes")
    check(notes.queryTable().nRows == 1, "the note is kept after no")

    press(links["修改"])
    editor = wait_for(lambda: next((w for w in (app.getChildAtIndex(i)
                                                for i in range(app.childCount))
                                    if w is not None and w.name != "Velmora闹钟"
                                    and showing(w)), None), timeout=10)
    check_window("the note editor", editor)
    if editor is not None:
        close = find(editor, "push button", "关闭")
        check(close is not None, "the editor's caption close button (windows: %s)" % [
            "%s '%s'" % (role(w), w.name) for w in (app.getChildAtIndex(i)
                                                    for i in range(app.childCount))])
        if close is not None:
            press(close)
            check(wait_for(lambda: not any(
                w is not None and w.name == editor.name and showing(w)
                for w in (app.getChildAtIndex(i) for i in range(app.childCount))), timeout=10),
                "the caption button closes the editor")


def reader_windows(app):
    frame = wait_for(lambda: next((app.getChildAtIndex(i) for i in range(app.childCount)
                                   if app.getChildAtIndex(i) is not None), None))
    check_window("velReader main window", frame)
    if frame is None:
        return
    check(find(frame, "table", "书架") is not None, "the bookrack list is a named table")
    tabs = [n.name for n in walk(frame) if role(n) == "page tab"]
    check("主页面" in tabs and "阅读" in tabs, "the reader's tabs (found %s)" % tabs)
    check(find(frame, name="正文") is not None, "the reading view is named")
    check(find(frame, name="章节目录") is not None, "the chapter tree is named")


def run(program, name, root, env, body):
    log = open(os.path.join(root, name + ".log"), "w")
    process = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        app = wait_for(lambda: application(name), timeout=30)
        if check(app is not None, "%s is on the accessibility bus" % name):
            body(app)
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        log.close()
        if failures:
            with open(os.path.join(root, name + ".log")) as f:
                sys.stdout.write(f.read()[-3000:])


def main():
    alarmdesk, velreader = sys.argv[1], sys.argv[2]
    root = tempfile.mkdtemp(prefix="velmora-a11y-")
    xvfb, display = start_display(root)
    env = environment(root, display)
    # The driver reads the tree through the same bus as the programs.
    os.environ.update({k: env[k] for k in ("DISPLAY", "XDG_RUNTIME_DIR", "HOME")})
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                env=env, stderr=subprocess.DEVNULL)
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        wait_for(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0, timeout=10)
        import pyatspi  # noqa: F401  (connects to the bus now running)

        seed_alarm_data(root)
        run(alarmdesk, "alarmdesk", root, env, alarm_windows)
        run(velreader, "velReader", root, env, reader_windows)
    finally:
        launcher.terminate()
        launcher.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)
    print("%d check(s), %d failure(s)" % (checked[0], len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
