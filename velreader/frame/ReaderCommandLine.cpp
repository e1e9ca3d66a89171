/*
 * Scans the arguments in order and returns the text for the first information option found, so
 * "--version --help" gives the version. Other arguments are passed over without complaint.
 */
#include "velreader/frame/ReaderCommandLine.h"

#include "shared/platform/VersionText.h"

namespace ReaderCommandLine {

namespace {

const QString kHelp = QStringLiteral(
    "用法：velReader [选项] [文件…]\n"
    "\n"
    "打开 Velmora小说阅读器。给出的 TXT 文件加入书架并打开；\n"
    "已有一份在运行时，文件交给它打开。关闭窗口后程序留在托盘中，托盘菜单的“退出”结束程序。\n"
    "\n"
    "选项：\n"
    "  -h, --help     显示本帮助并退出\n"
    "  --version      显示版本信息并退出\n"
    "\n"
    "也接受 Qt 的通用选项，例如 -platform xcb。\n");

}  // namespace

std::optional<QString> informationAsked(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // What follows "--" is no longer an option, so a file named "--help" can be given after
        // it.
        if (argument == u"--") {
            break;
        }
        if (argument == u"--help" || argument == u"-h") {
            return kHelp;
        }
        if (argument == u"--version") {
            return velmora::platform::versionText(QStringLiteral("velReader"));
        }
    }
    return std::nullopt;
}

std::optional<QString> informationAsked(int argc, const char* const* argv) {
    QStringList arguments;
    // Starts at 1 because argv[0] is the program's path, which the list version does not expect.
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return informationAsked(arguments);
}

}  // namespace ReaderCommandLine
