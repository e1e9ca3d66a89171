#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What velReader answers on its command line without starting, as GNU
// programs do: `--help` (or `-h`) and `--version`, anywhere before a "--".
// Neither needs a display, so main() asks before it creates the application.
namespace ReaderCommandLine {

// The text to print on standard output before exiting with status 0, or
// nothing when the reader starts. `arguments` come after the program's path.
std::optional<QString> informationAsked(const QStringList& arguments);
// The same for main()'s own arguments.
std::optional<QString> informationAsked(int argc, const char* const* argv);

}  // namespace ReaderCommandLine
