// The program's command line, run as a user runs it: --help and --version answer without a
// display and without a window; an unknown option or a stray argument is bad usage (64).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dravello::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Case {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out_start;  // what standard output starts with
  const char* err;        // what standard error holds
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

// The output as text: on Windows the program writes its lines in text mode, with CR LF.
ProgramResult Text(ProgramResult result) {
#if defined(_WIN32)
  for (std::string* s : {&result.out, &result.err})
    std::erase(*s, '\r');
#endif
  return result;
}

#if defined(_WIN32)
constexpr char kUserFolder[] = "%APPDATA%\\Dravello";
#else
constexpr char kUserFolder[] = "~/.local/share/Dravello";
#endif

TEST_P(CommandLineTest, AnswersWithoutADisplay) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string in = dir.Write("in", "");
#if defined(_WIN32)
  // Windows always has a display; the test's timeout ends a window that would wait.
  const ProgramResult result = Text(RunProgram(
      DRAVELLO_PROGRAM, c.args, in, (dir.path() / "out").string(), (dir.path() / "err").string()));
#else
  // No display of any kind: a window could not open, so none may be needed.
  const ProgramResult result =
      RunProgram(DRAVELLO_PROGRAM, c.args, in, (dir.path() / "out").string(),
                 (dir.path() / "err").string(), [] {
                   unsetenv("DISPLAY");
                   unsetenv("WAYLAND_DISPLAY");
                   unsetenv("QT_QPA_PLATFORM");
                   alarm(20);  // a window waiting for a person would never end
                 });
#endif
  EXPECT_EQ(result.status, c.status) << result.err;
  EXPECT_THAT(result.out, StartsWith(c.out_start));
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    ::testing::Values(
        Case{"help", {"--help"}, 0, "Usage: Dravello [OPTION]...\n", ""},
        Case{"short_help", {"-h"}, 0, "Usage: Dravello [OPTION]...\n", ""},
        Case{"help_after_a_qt_option", {"-style", "fusion", "--help"}, 0, "Usage: Dravello", ""},
        Case{"version", {"--version"}, 0, "Dravello " DRAVELLO_PROJECT_VERSION "\n", ""},
        Case{"unknown_option",
             {"--bogus"},
             64,
             "",
             "Dravello: unknown option --bogus\nRun 'Dravello --help' for the options.\n"},
        Case{"unknown_after_a_qt_option",
             {"-platform", "offscreen", "-x"},
             64,
             "",
             "Dravello: unknown option -x\nRun 'Dravello --help' for the options.\n"},
        Case{"stray_argument",
             {"bins.csv"},
             64,
             "",
             "Dravello: unexpected argument bins.csv\nRun 'Dravello --help' for the options.\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(CommandLine, VersionIsTheWholeFirstLineAndHelpNamesTheFiles) {
  TempDir dir;
  const std::string in = dir.Write("in", "");
  const ProgramResult version =
      Text(RunProgram(DRAVELLO_PROGRAM, {"--version"}, in, (dir.path() / "out").string(),
                      (dir.path() / "err").string()));
  EXPECT_EQ(version.out, "Dravello " DRAVELLO_PROJECT_VERSION "\n");
  const ProgramResult help =
      Text(RunProgram(DRAVELLO_PROGRAM, {"--help"}, in, (dir.path() / "out").string(),
                      (dir.path() / "err").string()));
  EXPECT_THAT(help.out, HasSubstr("Dravello.ini"));
  EXPECT_THAT(help.out, HasSubstr(kUserFolder));
  EXPECT_THAT(help.out, HasSubstr("64 bad usage"));
}

}  // namespace
}  // namespace dravello::testing
