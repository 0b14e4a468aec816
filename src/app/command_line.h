// The program's command line: --help and --version answer without a window (and without a
// display); Qt's own options pass on to the application object; anything else is bad usage.
#ifndef DRAVELLO_APP_COMMAND_LINE_H_
#define DRAVELLO_APP_COMMAND_LINE_H_

#include <cstdio>
#include <optional>

namespace dravello {

// The exit status of bad usage, as dravello-cli gives it.
inline constexpr int kExitUsage = 64;

// Reads argv before the application object exists. Returns the exit status when the program is
// to end here: 0 after printing the help or the version to out, kExitUsage after naming an
// unknown option or argument on err; nothing when the window is to start. Qt's options (such as
// -platform NAME, -style NAME, -session ID, -reverse) are left to the application object.
std::optional<int> HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace dravello

#endif  // DRAVELLO_APP_COMMAND_LINE_H_
