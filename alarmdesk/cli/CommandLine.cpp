/*
 * Runs one command from the command line and returns its exit code. isCommand decides whether the
 * arguments name a command at all; run then creates a Command, which picks a method by the first
 * word, parses the remaining arguments and checks their form. Only after that does the method ask
 * client() for a TaskClient, which talks to the running copy or, without one, works on the data
 * folder. The Outcome that comes back is turned into text and an exit code by report, while errors
 * found here go through refuse.
 */
#include "alarmdesk/cli/CommandLine.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>
#include <memory>
#include <optional>

#include "alarmdesk/cli/ListFormat.h"
#include "alarmdesk/cli/TaskClient.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "alarmdesk/store/ClockStore.h"
#include "shared/platform/AtomicFile.h"
#include "shared/platform/VersionText.h"

namespace alarmdesk::cli {

namespace {

// Written by hand, not generated from the parser, so a change to a command, option or exit code
// has to be repeated here.
const QString kGeneralHelp = QStringLiteral(
    "用法：alarmdesk [-hide]\n"
    "      alarmdesk --import-mdb 文件\n"
    "      alarmdesk 命令 [选项]\n"
    "\n"
    "不带命令时打开闹钟窗口（-hide：只在托盘中运行）。\n"
    "闹钟程序正在运行时，命令交给它执行，窗口随即更新；没有运行时直接修改数据文件 Clocks.db。\n"
    "\n"
    "选项：\n"
    "  -hide                 启动后只显示托盘图标，不显示窗口\n"
    "  --import-mdb 文件     把旧版数据文件 Clocks.mdb 导入到数据文件夹\n"
    "  -h, --help            显示本帮助并退出\n"
    "  --version             显示版本信息并退出\n"
    "\n"
    "命令：\n"
    "  add 选项…             添加任务（alarmdesk add --help 列出选项）\n"
    "  list [--json]         列出有效任务和下次到期时间\n"
    "  show 编号 [--json]    显示一个任务的全部内容\n"
    "  delete 编号           删除任务\n"
    "  complete 编号         完成任务（同提醒窗口的“完成”）\n"
    "  postpone 编号 分钟数  延时任务（同提醒窗口的“延时”）\n"
    "  notes [--json]        列出记事\n"
    "  export 文件.ics [编号…] 导出任务为日历文件（不给编号时导出全部有效任务）\n"
    "  import [--allow-programs] 文件.ics\n"
    "                        从日历文件导入任务（执行程序和关机任务需要 --allow-programs）\n"
    "  help [命令]           显示帮助\n"
    "\n"
    "退出状态：0 成功；2 输入有误或被拒绝（什么都没有写入）；1 其他失败。\n");

// add() builds its parser from TaskFields::names(), not from this text; a field added there is
// accepted at once but appears here only when it is written in.
const QString kAddHelp = QStringLiteral(
    "用法：alarmdesk add --title 标题 [选项]\n"
    "\n"
    "  --kind 类型       "
    "alarm（闹钟，默认）、program（执行程序）、poweroff（关机）、countdown（倒计时）\n"
    "  --title 标题      任务标题\n"
    "  --repeat 循环     once（一次，默认）、daily、weekly、monthly、yearly、interval\n"
    "  --calendar 日历   gregorian（公历，默认）或 lunar（农历），用于一次、每月、每年\n"
    "  --date 日期       一次：YYYY-MM-DD HH:MM[:SS]；农历：2027 腊月 初八 HH:MM[:SS]\n"
    "                    每年：M-D（农历也可写“腊月 初八”）；倒计时：结束时间\n"
    "  --time 时间       每天、每周、每月、每年的到期时间 HH:MM[:SS]\n"
    "  --days 日子       每周：周一,周三 或 1-7（1 为周一）；每月：1,15,31\n"
    "  --start 时间      间隔的起始时间 YYYY-MM-DD HH:MM[:SS]（默认现在）\n"
    "  --every 间隔      间隔：分钟数，或 1d2h30m\n"
    "  --sound 声音      提示声音文件，不超过 64 MB 的普通文件（闹钟、关机；默认“默认提示音”）\n"
    "  --ring 秒数       响铃时长：-1 不响铃、0 一直响、30、60（默认）、300、600、900\n"
    "  --content 内容    闹钟的任务内容\n"
    "  --wake yes|no     闹钟到时唤醒电脑（默认 no；需要系统的唤醒服务）\n"
    "  --program 程序    执行程序任务要运行的程序\n"
    "  --warn yes|no     关机前一分钟提醒（默认 yes）\n"
    "  --action 动作     shutdown（关机，默认）、restart（重启）、logoff（注销）\n"
    "\n"
    "例：\n"
    "  alarmdesk add --title 起床 --repeat daily --time 07:00\n"
    "  alarmdesk add --title 开会 --date \"2027-03-01 09:30\"\n"
    "  alarmdesk add --title 外婆生日 --repeat yearly --calendar lunar --date \"腊月 初八\" --time "
    "08:00\n"
    "  alarmdesk add --kind poweroff --title 关机 --repeat weekly --days 周一,周五 --time 23:00\n");

// Consulted by isCommand only. Command::run dispatches by its own comparisons, so a new command
// needs a branch there too, or it ends in the "unknown command" refusal.
const QStringList kCommands = {
    QStringLiteral("add"),    QStringLiteral("list"),     QStringLiteral("show"),
    QStringLiteral("delete"), QStringLiteral("complete"), QStringLiteral("postpone"),
    QStringLiteral("notes"),  QStringLiteral("export"),   QStringLiteral("import"),
    QStringLiteral("help"),
};

// Shared by isCommand and Command::run, which must agree on the spelling.
const QString kVersionOption = QStringLiteral("--version");

struct Refused {
    QString message;
};

// One command's run: its parsed options and where it reports.
class Command {
public:
    // The first argument is the command and the rest are its options. value(0) gives an empty
    // string for an empty list, where first() would not be allowed. The streams are kept by
    // reference and must outlive the object.
    Command(const QStringList& arguments, QTextStream& out, QTextStream& err)
        : m_name(arguments.value(0)), m_arguments(arguments.mid(1)), m_out(out), m_err(err) {}

    int run() {
        // Help and version are answered before any client exists, so they need neither the bus nor
        // the data folder. Only "help add" has a text of its own; any other word after help gives
        // the general one.
        if (m_name == u"help" || m_name == u"--help" || m_name == u"-h") {
            m_out << (m_arguments.value(0) == u"add" ? kAddHelp : kGeneralHelp);
            return kExitDone;
        }
        if (m_name == kVersionOption) {
            m_out << velmora::platform::versionText(QStringLiteral("alarmdesk"));
            return kExitDone;
        }
        if (m_name == u"add") {
            return add();
        }
        if (m_name == u"list" || m_name == u"notes") {
            return listing();
        }
        if (m_name == u"show") {
            return show();
        }
        if (m_name == u"delete" || m_name == u"complete" || m_name == u"postpone") {
            return change();
        }
        if (m_name == u"export") {
            return exportCalendar();
        }
        if (m_name == u"import") {
            return importCalendar();
        }
        return refuse(QStringLiteral("不认识的命令：%1（alarmdesk --help 列出命令）").arg(m_name));
    }

private:
    // Parses the options; false after reporting a bad command line.
    bool parse(QCommandLineParser& parser, int minPositional, int maxPositional,
               bool* helped = nullptr) {
        // Added here so that every command using parse() accepts -h and --help; callers add their
        // own options beforehand.
        const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
        parser.addOption(help);
        // With this mode -title means --title; by default Qt would read it as the short options t,
        // i, t, l and e. A negative number standing alone, as in "postpone 3 -5", is likewise
        // taken for an option and refused as unknown.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // QCommandLineParser skips the first entry as the program name, so one is put in front;
        // without it the first real argument would be lost. parse() only reports errors, whereas
        // process() would print and exit by itself.
        if (!parser.parse(QStringList{QStringLiteral("alarmdesk")} + m_arguments)) {
            // The list is empty when the error is something else, such as an option without its
            // value; then the parser's own text is shown.
            const QStringList unknown = parser.unknownOptionNames();
            refuse(unknown.isEmpty() ? QStringLiteral("命令行有误：") + parser.errorText()
                                     : QStringLiteral("不认识的选项：") + unknown.first());
            return false;
        }
        // Tested before the argument count, so that "show --help" works without a task number.
        if (parser.isSet(help)) {
            m_out << (m_name == u"add" ? kAddHelp : kGeneralHelp);
            // Help also returns false, because the command must not go on; this flag lets the
            // caller return success instead of a refusal.
            if (helped) {
                *helped = true;
            }
            return false;
        }
        const qsizetype count = parser.positionalArguments().size();
        // Both limits are inclusive. With 0 and 0 a stray word is refused, for example the second
        // word of a title given without quotes.
        if (count < minPositional || count > maxPositional) {
            refuse(QStringLiteral("%1 的参数个数不对（alarmdesk --help 查看用法）").arg(m_name));
            return false;
        }
        return true;
    }

    // Returns the exit code so that a method can report and leave in one statement; parse()
    // ignores it and returns false instead.
    int refuse(const QString& message) {
        m_err << QStringLiteral("alarmdesk: ") << message << '\n';
        m_err.flush();
        return kExitRefused;
    }

    int report(const Outcome& outcome) {
        if (outcome.ok()) {
            return kExitDone;
        }
        m_err << QStringLiteral("alarmdesk: ") << outcome.message << '\n';
        m_err.flush();
        // Only Failed gives kExitFailed. A refusal and a missing task both count as wrong input
        // and give kExitRefused.
        return outcome.code == Outcome::Code::Failed ? kExitFailed : kExitRefused;
    }

    static std::optional<int> number(const QString& text) {
        bool ok = false;
        // The longest int, -2147483648, has 11 characters. Longer text is not converted at all and
        // leaves ok false; shorter text that overflows, such as 2147483648, is rejected by toInt.
        const int value = text.size() <= 11 ? text.toInt(&ok) : 0;
        return ok ? std::optional<int>(value) : std::nullopt;
    }

    // Connects on first use and keeps the client for the rest of the command. Methods call this
    // only after their argument checks, so a bad command line opens nothing. The running copy has
    // to be tried first: the data folder is opened directly only when there is none.
    TaskClient& client() {
        if (!m_client) {
            m_client = connectToRunningCopy();
        }
        if (!m_client) {
            m_client = openDataFolder(ClockStore::defaultFolder());
        }
        return *m_client;
    }

    int add() {
        QCommandLineParser parser;
        QList<QCommandLineOption> options;
        for (const QString& name : TaskFields::names()) {
            // The third argument names the value, and a non-empty name is what makes the option
            // take one. The description stays empty because the parser's own help is not printed.
            options.append(QCommandLineOption(name, QString(), name));
            parser.addOption(options.last());
        }
        bool helped = false;
        // parse() has already printed the help or the error, so only the exit code is left to
        // choose.
        if (!parse(parser, 0, 0, &helped)) {
            return helped ? kExitDone : kExitRefused;
        }
        TaskFields::Fields fields;
        for (const QCommandLineOption& option : options) {
            const QStringList values = parser.values(option);
            // The parser collects every occurrence of an option. Two --title options give two
            // values, and the command is refused rather than one of them being picked silently.
            if (values.size() > 1) {
                return refuse(QStringLiteral("选项 --%1 只能给一次").arg(option.names().first()));
            }
            // An option that was not given is left out of the map, which keeps it distinct from
            // one given with an empty value.
            if (!values.isEmpty()) {
                fields.insert(option.names().first(), values.first());
            }
        }
        const Outcome outcome = client().add(fields);
        if (outcome.ok()) {
            m_out << QStringLiteral("已添加任务 %1\n").arg(outcome.id);
        }
        return report(outcome);
    }

    int listing() {
        QCommandLineParser parser;
        const QCommandLineOption json(QStringLiteral("json"));
        parser.addOption(json);
        bool helped = false;
        if (!parse(parser, 0, 0, &helped)) {
            return helped ? kExitDone : kExitRefused;
        }
        // list and notes share the option handling above and differ only in what they fetch and
        // how it is formatted.
        if (m_name == u"notes") {
            QList<NoteListing> notes;
            const Outcome outcome = client().notes(&notes);
            if (outcome.ok()) {
                if (parser.isSet(json)) {
                    // The JSON comes as UTF-8 bytes and is decoded first, since m_out is a text
                    // stream.
                    m_out << QString::fromUtf8(format::notesJson(notes));
                } else {
                    m_out << format::notes(notes);
                }
            }
            return report(outcome);
        }
        QList<TaskListing> tasks;
        const Outcome outcome = client().list(&tasks);
        // Nothing goes to m_out on failure, so a script reading the output never gets a list for a
        // command that failed.
        if (outcome.ok()) {
            if (parser.isSet(json)) {
                m_out << QString::fromUtf8(format::tasksJson(tasks));
            } else {
                m_out << format::tasks(tasks);
            }
        }
        return report(outcome);
    }

    int show() {
        QCommandLineParser parser;
        const QCommandLineOption json(QStringLiteral("json"));
        parser.addOption(json);
        bool helped = false;
        if (!parse(parser, 1, 1, &helped)) {
            return helped ? kExitDone : kExitRefused;
        }
        // Only the form of the number is checked here; an id that no task has is answered by the
        // client's Outcome.
        const std::optional<int> id = number(parser.positionalArguments().first());
        if (!id) {
            return refuse(QStringLiteral("任务编号应是整数：") +
                          parser.positionalArguments().first());
        }
        QMap<QString, QString> fields;
        const Outcome outcome = client().show(*id, &fields);
        if (outcome.ok()) {
            if (parser.isSet(json)) {
                m_out << QString::fromUtf8(format::fieldsJson(fields));
            } else {
                m_out << format::fields(fields);
            }
        }
        return report(outcome);
    }

    int change() {
        QCommandLineParser parser;
        // Used as both minimum and maximum, so the count must match exactly. That is what makes
        // values.first() valid below, and values.at(1) for postpone.
        const int positional = m_name == u"postpone" ? 2 : 1;
        bool helped = false;
        if (!parse(parser, positional, positional, &helped)) {
            return helped ? kExitDone : kExitRefused;
        }
        const QStringList values = parser.positionalArguments();
        const std::optional<int> id = number(values.first());
        if (!id) {
            return refuse(QStringLiteral("任务编号应是整数：") + values.first());
        }
        if (m_name == u"delete") {
            const Outcome outcome = client().remove(*id);
            if (outcome.ok()) {
                m_out << QStringLiteral("已删除任务 %1\n").arg(*id);
            }
            return report(outcome);
        }
        if (m_name == u"complete") {
            const Outcome outcome = client().complete(*id);
            if (outcome.ok()) {
                m_out << QStringLiteral("已完成任务 %1\n").arg(*id);
            }
            return report(outcome);
        }
        // Only postpone gets this far, as delete and complete have returned above.
        const std::optional<int> minutes = number(values.at(1));
        if (!minutes) {
            return refuse(QStringLiteral("分钟数应是整数：") + values.at(1));
        }
        const Outcome outcome = client().postpone(*id, *minutes);
        if (outcome.ok()) {
            m_out << QStringLiteral("已将任务 %1 延时 %2 分钟\n").arg(*id).arg(*minutes);
        }
        return report(outcome);
    }

    int exportCalendar() {
        QCommandLineParser parser;
        bool helped = false;
        // The first argument is the file and the others are task ids, so one is the least allowed;
        // the upper limit is there because parse() requires one.
        if (!parse(parser, 1, 100000, &helped)) {
            return helped ? kExitDone : kExitRefused;
        }
        const QStringList values = parser.positionalArguments();
        QList<int> ids;
        for (const QString& text : values.mid(1)) {
            const std::optional<int> id = number(text);
            if (!id) {
                // One bad id refuses the whole export before the client is asked and before the
                // file is touched.
                return refuse(QStringLiteral("任务编号应是整数：") + text);
            }
            ids.append(*id);
        }
        QByteArray data;
        const Outcome outcome = client().exportCalendar(ids, &data);
        // Leaves before the write, so a failed export does not replace an existing file with empty
        // data.
        if (!outcome.ok()) {
            return report(outcome);
        }
        // Written whole and flushed to the disk, or the old file stays.
        if (const velmora::platform::WriteResult written =
                velmora::platform::writeFileAtomically(values.first(), data);
            !written) {
            // A local Outcome sends the write error through report(), giving kExitFailed. Both
            // texts go into one arg() call, which replaces in a single pass; with chained calls a
            // file name containing %2 would be taken for a placeholder.
            return report({Outcome::Code::Failed,
                           QStringLiteral("无法写入 %1：%2").arg(values.first(), written.error),
                           0});
        }
        m_out << QStringLiteral("已导出到 %1\n").arg(values.first());
        return kExitDone;
    }

    int importCalendar() {
        QCommandLineParser parser;
        const QCommandLineOption allowPrograms(QStringLiteral("allow-programs"));
        parser.addOption(allowPrograms);
        bool helped = false;
        if (!parse(parser, 1, 1, &helped)) {
            return helped ? kExitDone : kExitRefused;
        }
        QByteArray data;
        QString error;
        // The file is read in this process and only its bytes are passed on, so a relative path
        // refers to the folder the command was started in, even when a running copy does the
        // import.
        if (!velmora::ical::readCalendarFile(parser.positionalArguments().first(), &data, &error)) {
            // An unreadable file counts as a failure, not as a refused command line.
            return report({Outcome::Code::Failed, error, 0});
        }
        const ImportOutcome result = client().importCalendar(data, parser.isSet(allowPrograms));
        if (result.outcome.ok()) {
            m_out << result.summary << '\n';
        }
        return report(result.outcome);
    }

    QString m_name;
    QStringList m_arguments;
    QTextStream& m_out;
    QTextStream& m_err;
    // Null until client() is first called.
    std::unique_ptr<TaskClient> m_client;
};

}  // namespace

bool isCommand(const QStringList& arguments) {
    // No arguments means a normal start with the window.
    if (arguments.isEmpty()) {
        return false;
    }
    // A word that is no option is a command, a mistyped one included (it is
    // refused rather than opening the window); options such as "-hide" and
    // Qt's own start the window as before.
    const QString& first = arguments.first();
    // "--import-mdb" is not matched by any of these tests and gives false, while a mistyped "lst"
    // gives true through the last one.
    return kCommands.contains(first) || first == u"--help" || first == u"-h" ||
           first == kVersionOption || !first.startsWith(u'-');
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // The Command is a temporary, so its client is released before the exit code reaches the
    // caller. An empty list would end in the "unknown command" refusal.
    return Command(arguments, out, err).run();
}

}  // namespace alarmdesk::cli
