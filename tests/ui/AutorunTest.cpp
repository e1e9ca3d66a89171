/*
 * Checks starting with the desktop from the autostart file up to the dialogs that switch it. The
 * autorun functions write, trash and rename desktop entries; the settings dialog and the start-up
 * prompt are built on them and are worked here through their buttons, found by object name.
 * Results are read back from disk: the entry in the autostart folder, the trash, the settings file
 * of the test and the per-user profile with the prompt's flag. These files outlive a dialog, so
 * each fixture clears them first and a test opens a new dialog to see what was stored. The last
 * test starts the whole program on a private bus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/ui/main/CalarmdeskApp.h"
#include "alarmdesk/ui/settings/Autorun.h"
#include "alarmdesk/ui/settings/CAutoRunWarmDlg.h"
#include "alarmdesk/ui/settings/CSettingDlg.h"
#include "service/PrivateBus.h"
#include "shared/controls/SkinPalette.h"
#include "shared/platform/AutostartEntry.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/MessageBoxRecorder.h"
#include "support/FileFaults.h"
#include "support/Wait.h"

using velmora::platform::AutostartEntry;
using velmora::test::waitUntil;
using velmora::web::MessageBoxRecorder;

namespace {

// Given to the autorun calls. The file they write has the fixed name in entryPath(), whatever this
// text is.
const QString kName = QString::fromUtf16(autorun::kShortcutName);

// Asked at each call and not kept in a constant, so that the private folders the test main sets up
// are the ones found.
QString configHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
// The trash of the desktop specification lies below this folder, with the file in Trash/files and
// its origin in Trash/info.
QString dataHome() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
QString entryPath() {
    return configHome() + QStringLiteral("/autostart/org.velmora.alarmdesk.desktop");
}
// The former file name was the display name; MoveOldEntry() looks for it here.
QString oldEntryPath() {
    return configHome() + QStringLiteral("/autostart/Velmora闹钟.desktop");
}
// The per-user profile lies below configHome(), unlike settings(). A write fault on that folder
// therefore hits the prompt's flag but not the settings dialog's file.
QString profilePath() {
    return velmora::platform::userProfilePath(
        QString::fromLatin1(velmora::platform::kAlarmProgram));
}
// Opens the file anew each time, so it sees what is on disk and not what a dialog holds. A missing
// file or key gives an empty string.
QString promptFlag() {
    return velmora::platform::IniFile(profilePath())
        .value(QStringLiteral("alarmdesk"), QStringLiteral("autorunwarm"));
}
// A missing file reads as empty. Where the difference counts, tests ask QFile::exists() as well.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Creates the folder first, since SetUp() removes the autostart folder. Earlier content is
// replaced, and the file is closed on return, so the program can read it at once.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every test starts without the entry, the trash and the per-user settings of
// the private folders the test main set up.
class AutorunFixture : public ::testing::Test {
protected:
    // The folders are shared by the tests of one process. A trashed entry left by an earlier test
    // would let a check pass wrongly, or make the next one go to the trash under another name.
    void SetUp() override {
        QDir(configHome() + QStringLiteral("/autostart")).removeRecursively();
        QDir(dataHome() + QStringLiteral("/Trash")).removeRecursively();
        QFile::remove(profilePath());
        QFile::remove(settings());
    }
    // Lies in a temporary folder of this test, so it does not exist until a test or a dialog
    // writes it.
    QString settings() const { return dir.filePath(QStringLiteral("setting.ini")); }

    QTemporaryDir dir;
};

using AutostartEntryTest = AutorunFixture;

TEST_F(AutostartEntryTest, TheEntryStartsThisProgramHiddenFromTheXdgAutostartFolder) {
    EXPECT_FALSE(autorun::IsAutorunOn(kName));
    ASSERT_TRUE(autorun::SetAutorun(kName, true));
    EXPECT_TRUE(autorun::IsAutorunOn(kName));
    const QString text = QString::fromUtf8(readAll(entryPath()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    // The line breaks on both sides make each search match a whole line and not part of a longer
    // value.
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Velmora闹钟\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nComment=Velmora网络--闹钟软件客户端\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=org.velmora.alarmdesk\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") +
                              QCoreApplication::applicationFilePath() +
                              QStringLiteral("\" -hide\n")))
        << text.toStdString();
}

// What a desktop launcher makes of an Exec line: a recording script at an
// awkward path, started through GLib's own desktop entry launcher.
TEST_F(AutostartEntryTest, AnAwkwardProgramPathSurvivesADesktopLauncher) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        GTEST_SKIP() << "gio is not installed";
    }
    // No "%" in it: GLib looks for the program before it reads "%%" as "%".
    const QString folder = dir.filePath(QStringLiteral("a b$c`d\"e\\f 'h'"));
    // Space, "$", backtick, double quote and backslash all have a meaning in an Exec line: the
    // argument must be quoted and the last four escaped inside the quotes. The single quotes are
    // there to show that they need nothing more.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString script = folder + QStringLiteral("/record args");
    const QString out = dir.filePath(QStringLiteral("args.txt"));
    // Writes its own path and then each argument on a line of its own. The target comes through
    // the environment, so the argument list under test stays untouched.
    ASSERT_TRUE(writeFile(script,
                          "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; "
                          "done > \"$RECORD_TO\"\n"));
    // Without the execute right the launcher would refuse the script.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Has a name of its own, apart from the program's entry; the next SetUp() removes it with the
    // folder.
    const AutostartEntry entry(QStringLiteral("probe"));
    ASSERT_TRUE(entry.create(script, {QStringLiteral("-hide"), QStringLiteral("x y")}, {}));
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RECORD_TO"), out);
    launcher.setProcessEnvironment(env);
    launcher.start(gio, {QStringLiteral("launch"), entry.filePath()});
    ASSERT_TRUE(launcher.waitForFinished(10000));
    ASSERT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    // The launcher may end before the program it started has written anything, hence a second
    // wait.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(out).size() > 0; }, 5000));
    // "x y" has to arrive as one argument. Had the quoting been lost, it would show up as two
    // lines.
    EXPECT_EQ(QString::fromUtf8(readAll(out)).split(u'\n', Qt::SkipEmptyParts),
              QStringList({script, QStringLiteral("-hide"), QStringLiteral("x y")}));
}

TEST_F(AutostartEntryTest, TurningItOffMovesTheEntryToTheTrash) {
    ASSERT_TRUE(autorun::SetAutorun(kName, true));
    // Kept to compare with the trashed file, which must be the same bytes.
    const QByteArray written = readAll(entryPath());
    ASSERT_TRUE(autorun::SetAutorun(kName, false));
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(readAll(dataHome() + QStringLiteral("/Trash/files/org.velmora.alarmdesk.desktop")),
              written);
    // The trash specification wants this companion file: from Path and DeletionDate a file manager
    // can restore the entry.
    const QString info = QString::fromUtf8(readAll(
        dataHome() + QStringLiteral("/Trash/info/org.velmora.alarmdesk.desktop.trashinfo")));
    EXPECT_TRUE(info.startsWith(QStringLiteral("[Trash Info]\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("\nPath=")));
    EXPECT_TRUE(info.contains(QStringLiteral("\nDeletionDate=")));
    // Nothing to turn off any more.
    EXPECT_FALSE(autorun::SetAutorun(kName, false));
}

// An entry written under the old name, by an earlier version, moved over at
// start-up.
struct OldEntry {
    // Also becomes the end of the test's name, so it may hold letters and digits but no spaces.
    const char* name;
    const char* oldText;    // null: no old entry
    const char* newText;    // null: no entry under the new name before
    const char* movedText;  // the new entry afterwards (null: none)
    bool oldTrashed;        // the old entry went to the trash rather than away
};
void PrintTo(const OldEntry& c, std::ostream* os) {
    *os << c.name;
}

class OldEntryTest : public AutorunFixture, public ::testing::WithParamInterface<OldEntry> {};

// Lays out the files as an earlier start would have left them, then runs the move twice. Both
// passes must give the same picture.
TEST_P(OldEntryTest, IsMovedOverOnceAsItIs) {
    const OldEntry& c = GetParam();
    if (c.oldText) {
        ASSERT_TRUE(writeFile(oldEntryPath(), c.oldText));
    }
    if (c.newText) {
        ASSERT_TRUE(writeFile(entryPath(), c.newText));
    }
    for (int start = 0; start < 2; ++start) {  // the second start finds nothing to do
        autorun::MoveOldEntry(kName);
        EXPECT_FALSE(QFile::exists(oldEntryPath()));
        EXPECT_EQ(QFile::exists(entryPath()), c.movedText != nullptr);
        if (c.movedText) {
            EXPECT_EQ(readAll(entryPath()), QByteArray(c.movedText));
        }
        // Holds on the second pass too: what the first start trashed is still in the trash, and a
        // plain move leaves nothing there.
        EXPECT_EQ(QFile::exists(dataHome() + QStringLiteral("/Trash/files/Velmora闹钟.desktop")),
                  c.oldTrashed);
    }
}

// The icon line goes directly below the "[Desktop Entry]" header and the other lines keep their
// order, including keys the program does not write itself. An Icon key counts when it stands in
// that group; one under "[Desktop Action x]" does not stop the insertion. With both files present
// the new one wins unchanged and the old one is trashed.
INSTANTIATE_TEST_SUITE_P(
    Starts, OldEntryTest,
    ::testing::Values(
        // The desktop's "turned off" mark stays; the icon comes in.
        OldEntry{"GetsTheIconAndKeepsItsKeys",
                 "[Desktop Entry]\nType=Application\nName=Velmora闹钟\nExec=\"/opt/a\" "
                 "-hide\nHidden=true\n",
                 nullptr,
                 "[Desktop Entry]\nIcon=org.velmora.alarmdesk\nType=Application\nName=Velmora闹钟\n"
                 "Exec=\"/opt/a\" -hide\nHidden=true\n",
                 false},
        OldEntry{"KeepsAnIconOfItsOwn", "[Desktop Entry]\nIcon=mine\nExec=a\n[Desktop Action x]\n",
                 nullptr, "[Desktop Entry]\nIcon=mine\nExec=a\n[Desktop Action x]\n", false},
        OldEntry{"AnIconInAnotherGroupIsNotTheEntrys",
                 "[Desktop Entry]\nExec=a\n[Desktop Action x]\nIcon=other\n", nullptr,
                 "[Desktop Entry]\nIcon=org.velmora.alarmdesk\nExec=a\n[Desktop Action x]\n"
                 "Icon=other\n",
                 false},
        // Both there: the desktop would start the program twice.
        OldEntry{"BesideANewOneGoesToTheTrash", "[Desktop Entry]\nExec=old\n",
                 "[Desktop Entry]\nExec=new\n", "[Desktop Entry]\nExec=new\n", true},
        OldEntry{"NoneMakesNone", nullptr, nullptr, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings dialog, answered by its buttons.
class SettingDlgTest : public AutorunFixture {
protected:
    static QCheckBox* autorunBox(CSettingDlg& dialog) {
        return dialog.findChild<QCheckBox*>(QStringLiteral("id1057"));
    }
    // click() runs the button's handler before it returns, so results can be checked on the next
    // line. "id1" is "确定" and "id2" cancels.
    static void press(CSettingDlg& dialog, const char* id) {
        dialog.findChild<QPushButton*>(QString::fromLatin1(id))->click();
    }
};

TEST_F(SettingDlgTest, ShowsTheStoredModeAndTheEntry) {
    ASSERT_TRUE(writeFile(settings(), "[alarmdesk]\nzdbs=2\n"));
    {
        CSettingDlg dialog(settings());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("系统设置"));
        EXPECT_FALSE(autorunBox(dialog)->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("id1009"))->isChecked());
        // The dialog is not shown here, so isVisible() would be false for each control. isHidden()
        // tells whether this one was hidden on purpose.
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("id1069"))->isHidden());
    }
    ASSERT_TRUE(autorun::SetAutorun(kName, true));
    // With the settings gone the mode falls back to its default, while the box stays checked: it
    // follows the entry on disk, not this file.
    QFile::remove(settings());
    CSettingDlg dialog(settings());
    EXPECT_TRUE(autorunBox(dialog)->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("id1067"))->isChecked());
}

TEST_F(SettingDlgTest, OkCreatesLeavesAndTrashesTheEntry) {
    {
        CSettingDlg dialog(settings());
        autorunBox(dialog)->setChecked(true);
        press(dialog, "id1");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(QFile::exists(entryPath()));
    // Nothing was chosen for the mode, yet "确定" writes the preselected one, 0.
    EXPECT_EQ(velmora::platform::IniFile(settings())
                  .value(QStringLiteral("alarmdesk"), QStringLiteral("zdbs")),
              QStringLiteral("0"));

    // Present and checked: the file stays exactly as it is.
    ASSERT_TRUE(writeFile(entryPath(), "[Desktop Entry]\nExec=mine\n"));
    {
        CSettingDlg dialog(settings());
        EXPECT_TRUE(autorunBox(dialog)->isChecked());
        press(dialog, "id1");
    }
    // A text the program would not write itself, so any rewrite of the entry would show.
    EXPECT_EQ(readAll(entryPath()), QByteArray("[Desktop Entry]\nExec=mine\n"));

    {
        CSettingDlg dialog(settings());
        autorunBox(dialog)->setChecked(false);
        press(dialog, "id1");
    }
    // Switched off, the user's own version goes to the trash with its content intact.
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_EQ(readAll(dataHome() + QStringLiteral("/Trash/files/org.velmora.alarmdesk.desktop")),
              QByteArray("[Desktop Entry]\nExec=mine\n"));
}

// On comes first and off second, so the second round also proves that a stored 1 is replaced by 0
// and not just left out.
TEST_F(SettingDlgTest, TheWakeDefaultForNewAlarmsIsStored) {
    for (const bool wakes : {true, false}) {
        {
            CSettingDlg dialog(settings());
            dialog.findChild<QCheckBox*>(QStringLiteral("wakeNewAlarms"))->setChecked(wakes);
            press(dialog, "id1");
        }
        EXPECT_EQ(velmora::platform::IniFile(settings())
                      .value(QStringLiteral("alarmdesk"), QStringLiteral("wake_new_alarms")),
                  wakes ? QStringLiteral("1") : QStringLiteral("0"));
        CSettingDlg dialog(settings());
        EXPECT_EQ(dialog.findChild<QCheckBox*>(QStringLiteral("wakeNewAlarms"))->isChecked(),
                  wakes);
    }
}

TEST_F(SettingDlgTest, CancelChangesNothing) {
    ASSERT_TRUE(autorun::SetAutorun(kName, true));
    CSettingDlg dialog(settings());
    autorunBox(dialog)->setChecked(false);
    // The mode is changed as well as the box, so a cancel that saved either of them would be
    // noticed.
    dialog.findChild<QRadioButton*>(QStringLiteral("id1010"))->click();
    press(dialog, "id2");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(QFile::exists(entryPath()));
    // The file did not exist before; cancelling must not even create it with defaults.
    EXPECT_FALSE(QFile::exists(settings()));
}

// Finds the choice by its label. The result is null when no label matches, and callers use it
// unchecked, so the text must be one the dialog shows.
QRadioButton* skinRadio(CSettingDlg& dialog, const QString& text) {
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
        if (radio->text() == text) {
            return radio;
        }
    }
    return nullptr;
}

TEST_F(SettingDlgTest, TheSkinIsShownStoredAndTakenByTheWindowsOpenedAfter) {
    using velmora::controls::SkinChoice;
    using velmora::controls::SkinPalette;
    // A missing key and a value outside the known ones, such as 7, both mean automatic.
    const std::pair<const char*, SkinChoice> stored[] = {{"", SkinChoice::Automatic},
                                                         {"skin=1\n", SkinChoice::Light},
                                                         {"skin=2\n", SkinChoice::Dark},
                                                         {"skin=7\n", SkinChoice::Automatic}};
    for (const auto& [line, choice] : stored) {
        ASSERT_TRUE(writeFile(settings(), QByteArray("[alarmdesk]\n") + line));
        EXPECT_EQ(CSettingDlg::storedSkin(settings()), choice) << line;
    }
    {
        // The loop left "skin=7" in the file, so this dialog starts from an unknown value.
        CSettingDlg dialog(settings());
        EXPECT_TRUE(skinRadio(dialog, QStringLiteral("自动"))->isChecked());
        skinRadio(dialog, QStringLiteral("深色"))->click();
        press(dialog, "id1");
    }
    EXPECT_EQ(velmora::platform::IniFile(settings())
                  .value(QStringLiteral("alarmdesk"), QStringLiteral("skin")),
              QStringLiteral("2"));
    // "确定" changes the palette of the running application and not just the file.
    EXPECT_TRUE(SkinPalette::skin().m_bDark);
    EXPECT_TRUE(SkinPalette::isDark(QApplication::palette()));
    {
        CSettingDlg dialog(settings());
        EXPECT_TRUE(skinRadio(dialog, QStringLiteral("深色"))->isChecked());
        // Going back to automatic is also a clean-up: the skin belongs to the whole process, and
        // later tests would otherwise run dark.
        skinRadio(dialog, QStringLiteral("自动"))->click();
        press(dialog, "id1");
    }
    EXPECT_FALSE(SkinPalette::skin().m_bDark);  // the test's desktop is light
    EXPECT_FALSE(SkinPalette::isDark(QApplication::palette()));
}

// A file that cannot be written (the fault shim fails each write in the
// autostart and settings folders) is told with its name and the reason.
QString diskFull() {
    // Builds the reason from the same error code the shim injects, so the comparison holds in
    // whatever language the system reports it.
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

TEST_F(SettingDlgTest, AnEntryThatCannotBeWrittenIsToldAndTheBoxStaysOpen) {
    // Without the preloaded shim the writes would succeed and the checks below would fail for a
    // misleading reason.
    ASSERT_TRUE(velmora::test::InjectedFaults::available()) << "the fault shim is not preloaded";
    MessageBoxRecorder boxes;
    CSettingDlg dialog(settings());
    dialog.show();
    {
        // Faults last until the end of this block. They cover the autostart folder but not
        // settings(), which lies elsewhere, so one half of "确定" fails and the other succeeds.
        const velmora::test::InjectedFaults faults(QStringLiteral("write:*"), {configHome()});
        autorunBox(dialog)->setChecked(true);
        press(dialog, "id1");
    }
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().parent, &dialog);
    // Three lines: what failed, the file, the system's reason.
    EXPECT_EQ(boxes.shown().first().text,
              QStringLiteral("开机自动启动设置失败：\n") + entryPath() + u'\n' + diskFull());
    // A failed write must not leave an empty or half-written entry for the desktop to read.
    EXPECT_FALSE(QFile::exists(entryPath()));
    // The chime mode, in a folder of its own, was stored; "确定" again
    // makes the entry and closes.
    EXPECT_TRUE(QFile::exists(settings()));
    // The same dialog with its box still checked: the user can try again without entering anything
    // anew.
    press(dialog, "id1");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(entryPath()));
}

// The autorun prompt, shown modelessly and answered by its controls.
class AutoRunWarmTest : public AutorunFixture {
protected:
    static QLabel* countdown(CAutoRunWarmDlg& prompt) {
        return prompt.findChild<QLabel*>(QStringLiteral("id1055"));
    }
};

TEST_F(AutoRunWarmTest, AChoiceThatCannotBeStoredIsTold) {
    ASSERT_TRUE(velmora::test::InjectedFaults::available()) << "the fault shim is not preloaded";
    MessageBoxRecorder boxes;
    // Stays in force for the whole test, because both prompts write below configHome(): the first
    // the entry, the second the flag in the profile.
    const velmora::test::InjectedFaults faults(QStringLiteral("write:*"), {configHome()});
    {
        CAutoRunWarmDlg prompt(kName);
        prompt.show();
        prompt.findChild<QPushButton*>(QStringLiteral("id1"))->click();
        // Unlike the settings dialog, the prompt closes although storing failed; the message is
        // all the user gets.
        EXPECT_FALSE(prompt.isVisible());
    }
    {
        CAutoRunWarmDlg prompt(kName);
        prompt.show();
        prompt.findChild<QCheckBox*>(QStringLiteral("id1017"))->setChecked(true);
        prompt.findChild<QPushButton*>(QStringLiteral("id2"))->click();
        EXPECT_FALSE(prompt.isVisible());
    }
    // One message for each prompt, in the order they were answered.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("开机自动启动设置失败：\n") + entryPath() + u'\n' + diskFull());
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("“不再提示”没有保存，下次启动时还会提示：\n") +
                                         profilePath() + u'\n' + diskFull());
    EXPECT_FALSE(QFile::exists(entryPath()));
    // The flag is still unset, which is what the second message says: the prompt will come again.
    EXPECT_EQ(promptFlag(), QString());
}

// One way to leave the prompt, and the three traces to check after it: the dialog's result, the
// autostart entry and the flag in the profile.
struct WayOut {
    const char* name;
    const char* button;  // null: the window's close button
    bool noMore;         // "不再提示" checked
    int result;
    bool entry;        // the autostart entry exists afterwards
    const char* flag;  // autorunwarm afterwards ("" when unset)
};
void PrintTo(const WayOut& c, std::ostream* os) {
    *os << c.name;
}

class AutoRunWarmWayOutTest : public AutoRunWarmTest,
                              public ::testing::WithParamInterface<WayOut> {};

TEST_P(AutoRunWarmWayOutTest, EachWayOutStoresWhatItSays) {
    const WayOut& c = GetParam();
    CAutoRunWarmDlg prompt(kName);
    prompt.show();
    // The countdown starts with show(), not with the constructor or a modal loop.
    ASSERT_TRUE(prompt.closeTimer().isActive());
    prompt.findChild<QCheckBox*>(QStringLiteral("id1017"))->setChecked(c.noMore);
    if (c.button != nullptr) {
        prompt.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    } else {
        // Closing a QDialog by its window button ends in reject(), hence Rejected in those rows.
        prompt.close();
    }
    EXPECT_FALSE(prompt.isVisible());
    // A timer still running would go on ticking for a prompt that is already answered.
    EXPECT_FALSE(prompt.closeTimer().isActive());
    EXPECT_EQ(prompt.result(), c.result);
    EXPECT_EQ(QFile::exists(entryPath()), c.entry);
    EXPECT_EQ(promptFlag(), QString::fromLatin1(c.flag));
}

// "不再提示" counts for "id2" and for the close button, which store the flag as "0". It is ignored
// when the user chooses to start with the desktop, since the entry then keeps the prompt away, and
// when the user asks to be reminded later.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, AutoRunWarmWayOutTest,
    ::testing::Values(WayOut{"StartWithDesktop", "id1", true, QDialog::Accepted, true, ""},
                      WayOut{"ManualStartNoMore", "id2", true, QDialog::Rejected, false, "0"},
                      WayOut{"ManualStartAskAgain", "id2", false, QDialog::Rejected, false, ""},
                      WayOut{"RemindLaterIgnoresNoMore", "id1053", true, QDialog::Rejected, false,
                             ""},
                      WayOut{"CloseButtonNoMore", nullptr, true, QDialog::Rejected, false, "0"},
                      WayOut{"CloseButtonAskAgain", nullptr, false, QDialog::Rejected, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Ticks are fed in by hand, so the test takes no real time; without an event loop turning, the
// one-second timer adds none of its own.
TEST_F(AutoRunWarmTest, CountsDownFrom15AndClosesOnTheTickAfterZero) {
    CAutoRunWarmDlg prompt(kName);
    prompt.findChild<QCheckBox*>(QStringLiteral("id1017"))->setChecked(true);
    prompt.show();
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("温馨提示"));
    EXPECT_EQ(prompt.closeTimer().interval(), 1000);
    EXPECT_EQ(countdown(prompt)->text(), QStringLiteral("15 秒后关闭本窗口"));
    // Fifteen ticks take the text from 15 to 0 and leave the window open. The sixteenth, after the
    // loop, closes it, so a real prompt stays for about 16 seconds.
    for (int left = 14; left >= 0; --left) {
        prompt.OnTimer(CAutoRunWarmDlg::TIMER_AUTORUN_CLOSE);
        ASSERT_EQ(countdown(prompt)->text(), QStringLiteral("%1 秒后关闭本窗口").arg(left));
        ASSERT_TRUE(prompt.isVisible());
    }
    prompt.OnTimer(CAutoRunWarmDlg::TIMER_AUTORUN_CLOSE);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_EQ(prompt.result(), QDialog::Rejected);
    // The time-out stores nothing, even with "不再提示" checked.
    EXPECT_EQ(promptFlag(), QString());
    EXPECT_FALSE(QFile::exists(entryPath()));
}

// Answers the next modal prompt with button `id`; counts the prompts shown.
void answerPrompt(const char* id, int& shown) {
    // Must be queued before the prompt opens: the shot fires inside the prompt's own modal loop,
    // while the caller is blocked. `shown` is captured by reference and has to live until then.
    QTimer::singleShot(0, [id, &shown] {
        // Null when another kind of window, or none, is modal. Nothing is counted then, and the
        // caller's check on the number fails.
        auto* prompt = qobject_cast<CAutoRunWarmDlg*>(QApplication::activeModalWidget());
        if (prompt != nullptr) {
            ++shown;
            prompt->findChild<QPushButton*>(QString::fromLatin1(id))->click();
        }
    });
}

TEST_F(AutoRunWarmTest, AskedOnlyWhileTheEntryIsMissingAndTheFlagAllows) {
    int shown = 0;
    answerPrompt("id1053", shown);
    // True means that the prompt was shown. "id1053" puts the question off and stores nothing, so
    // the next call asks again.
    EXPECT_TRUE(CAutoRunWarmDlg::CheckAutorunPrompt(kName));
    EXPECT_EQ(shown, 1);

    // "开机启动(推荐)": afterwards the entry exists and nobody asks.
    answerPrompt("id1", shown);
    EXPECT_TRUE(CAutoRunWarmDlg::CheckAutorunPrompt(kName));
    EXPECT_EQ(shown, 2);
    // No answer is queued here; a prompt opened by mistake would stay until its countdown ends and
    // then return true.
    EXPECT_FALSE(CAutoRunWarmDlg::CheckAutorunPrompt(kName));
    CSettingDlg settingsDialog(settings());
    EXPECT_TRUE(settingsDialog.findChild<QCheckBox*>(QStringLiteral("id1057"))->isChecked());

    // Flag 0: no prompt, whatever the entry.
    QFile::remove(entryPath());
    velmora::platform::IniFile profile(profilePath());
    profile.setValue(QStringLiteral("alarmdesk"), QStringLiteral("autorunwarm"), 0);
    ASSERT_TRUE(profile.save());
    EXPECT_FALSE(CAutoRunWarmDlg::CheckAutorunPrompt(kName));
    EXPECT_EQ(shown, 2);
}

// The task service is on the bus before the prompt opens at start: a task
// another program adds while it waits for an answer is filed, not lost.
TEST_F(AutoRunWarmTest, ATaskAddedOverTheBusWhileThePromptIsOpenIsFiled) {
    PrivateBus bus;
    ASSERT_TRUE(bus.isReady());
    CalarmdeskApp::Options o;
    // Keeps the test apart from the user's session: a bus, a data folder and a settings file of
    // its own, and no claim to be the single instance.
    o.singleInstance = false;
    o.serviceBusAddress = bus.address();
    o.dataFolder = dir.path();
    o.settingsFile = settings();
    o.window.hotKeys = false;
    o.window.versionCheck = false;
    o.window.autorunPrompt = true;
    CalarmdeskApp program(o);
    bool prompted = false;
    CommandRun added;
    // Queued before InitInstance(), which blocks while the prompt is open; the steps run from the
    // event loop inside it.
    QTimer::singleShot(0, [&] {
        const auto prompt = [&] {
            // The main window may not exist yet when the wait begins, so null is a normal answer
            // here.
            return program.mainWindow() ? program.mainWindow()->findChild<CAutoRunWarmDlg*>()
                                        : nullptr;
        };
        if (!waitUntil([&] { return prompt() && prompt()->isVisible(); })) {
            // Leaves `prompted` false, which the check after InitInstance() reports.
            return;
        }
        prompted = true;
        // The call is answered while the prompt's own loop runs.
        added = callService(bus.address(), QStringLiteral("AddTask"),
                            {QStringLiteral("{'title': '起床', 'date': '2030-03-01 07:00'}")});
        // Answers the prompt, so that its loop ends and InitInstance() can return.
        prompt()->findChild<QPushButton*>(QStringLiteral("id1053"))->click();
    });
    ASSERT_TRUE(program.InitInstance());
    ASSERT_TRUE(prompted);
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The reply is printed as a tuple of one number, for example "(5,)"; the group takes out the
    // 5, the new task's id.
    static const QRegularExpression number(QStringLiteral(R"(^\((\d+),\)\s*$)"));
    const QRegularExpressionMatch id = number.match(added.out);
    ASSERT_TRUE(id.hasMatch()) << added.out.toStdString();
    CClockManager& manager = program.mainWindow()->clockManager();
    // Held for as long as `task` is used, because the pointer leads into the manager's list, which
    // this mutex guards.
    const std::lock_guard lock(manager.listMutex());
    const CBaseClock* task = manager.FindById(id.captured(1).toInt());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->name(), QStringLiteral("起床"));
}

}  // namespace
