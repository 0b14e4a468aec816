#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "data/version.h"

namespace dravello {
namespace {

constexpr char kHelp[] =
    "Usage: Dravello [OPTION]...\n"
    "Browse and query a database of bank identification numbers (BINs): list the records of a\n"
    "card brand, card types and country, save them as CSV, and look up pasted card numbers.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME and -style NAME, are taken as well.\n"
    "\n"
    "Files: Dravello.ini names the database file (key Korvessa of section [BASE]) and lists the\n"
#if defined(_WIN32)
    "Filter page's card brands and card types. It and the database lie beside the program when\n"
    "that folder holds Dravello.ini or bins_iso_demo.csv and can be written (a portable copy);\n"
    "else, and so for an installed program, in the user's data folder (%APPDATA%\\Dravello),\n"
    "which the first run gives a copy of the demo database and its configuration.\n"
#else
    "Filter page's card brands and card types. It and the database lie beside the program when\n"
    "that folder holds Dravello.ini, or holds bins_iso_demo.csv and can be written; else, and so\n"
    "for an installed program, in the user's data folder (~/.local/share/Dravello), which the\n"
    "first run gives a copy of the demo database and its configuration.\n"
#endif
    "\n"
    "Exit status: 0 done, 64 bad usage.\n";

// Qt's options that take the next argument as their value (or NAME=VALUE), and those that do
// not; Qt reads them with one dash or two.
constexpr std::array<std::string_view, 12> kQtValueOptions = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb",
                                                      "sync"};

bool Contains(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Flushing matters because a buffered fwrite can succeed while the real write fails, for example
// on a full disk; only then does the caller learn of it.
bool Print(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
  // This pass runs first so that a request for help wins over bad arguments before it: "foo
  // --help" prints the help and returns 0. It doesn't skip option values, so "-style --help"
  // prints the help too. A failed print gives 1.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return Print(out, kHelp) ? 0 : 1;
    if (arg == "--version") {
      return Print(out, std::string("Dravello ") + kVersion + "\n") ? 0 : 1;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view name = arg;
    // Dropping one of two dashes lets "--style" and "-style" share the checks below. A lone "-" or
    // "--" ends up one character long, fails the size test and is refused.
    if (name.starts_with("--")) name.remove_prefix(1);
    if (name.size() > 1 && name.front() == '-') {
      name.remove_prefix(1);
      const size_t equals = name.find('=');
      // Handles the joined form: "-style=fusion" is cut at "=" to "style", and no further argument
      // is consumed.
      if (equals != std::string_view::npos && Contains(kQtValueOptions, name.substr(0, equals)))
        continue;
      if (name.starts_with("qmljsdebugger=") || Contains(kQtFlags, name)) continue;
      // The value is stepped over, or "fusion" in "-style fusion" would be refused as an
      // unexpected argument. With no argument left, as in a final "-style", control falls through
      // to the usage error.
      if (Contains(kQtValueOptions, name) && i + 1 < argc) {
        ++i;
        continue;
      }
    }
    const char* what = arg.starts_with("-") ? "unknown option" : "unexpected argument";
    Print(err, std::string("Dravello: ") + what + " " + std::string(arg) +
                   "\nRun 'Dravello --help' for the options.\n");
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace dravello
