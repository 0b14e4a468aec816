// dravello-cli: looks up card numbers, filters records and lists card types of a BIN database,
// gives its selector lists for Dravello.ini, and imports public BIN lists.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_streams.h"
#include "base/file_writer.h"
#include "base/program_arguments.h"
#include "cli/brand.h"
#include "cli/common.h"
#include "cli/enrich.h"
#include "cli/filter.h"
#include "cli/import.h"
#include "cli/lists.h"
#include "cli/lookup.h"
#include "cli/output.h"
#include "cli/stats.h"
#include "cli/types.h"
#include "data/version.h"

namespace {

using dravello::cli::kExitFailure;
using dravello::cli::kExitUsage;

// "--brand=" names the empty criterion, as "--brand ''" does; the argument parser would take the
// former for a missing value, so it becomes the latter.
std::vector<std::string> SplitEmptyAssignments(std::vector<std::string> given) {
  std::vector<std::string> args;
  bool options_end = false;
  for (size_t i = 0; i < given.size(); ++i) {
    std::string& arg = given[i];
    if (arg == "--") options_end = true;
    if (i > 0 && !options_end && arg.size() > 3 && arg.compare(0, 2, "--") == 0 &&
        arg.find('=') == arg.size() - 1) {
      arg.pop_back();
      args.push_back(std::move(arg));
      args.emplace_back();
    } else {
      args.push_back(std::move(arg));
    }
  }
  return args;
}

// The subcommands, in the order the help lists them.
constexpr dravello::cli::Subcommand kSubcommands[] = {
    {"lookup", dravello::cli::AddLookup, dravello::cli::RunLookup},
    {"enrich", dravello::cli::AddEnrich, dravello::cli::RunEnrich},
    {"filter", dravello::cli::AddFilter, dravello::cli::RunFilter},
    {"types", dravello::cli::AddTypes, dravello::cli::RunTypes},
    {"brand", dravello::cli::AddBrand, dravello::cli::RunBrand},
    {"stats", dravello::cli::AddStats, dravello::cli::RunStats},
    {"import", dravello::cli::AddImport, dravello::cli::RunImport},
    {"lists", dravello::cli::AddLists, dravello::cli::RunLists},
};

// The word that stands where a subcommand's name belongs, when it names no subcommand: the first
// argument that is no option, after nothing but the program's own options (or the one after
// "--"). Else nullptr, and the argument parser's message stands.
const char* UnknownSubcommand(const CLI::App& app, const std::vector<char*>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") {
      if (i + 1 == args.size()) return nullptr;
      arg = args[i + 1];
    } else if (!arg.empty() && arg[0] == '-') {
      if (app.get_option_no_throw(std::string(arg)) == nullptr) return nullptr;
      continue;
    }
    for (const dravello::cli::Subcommand& s : kSubcommands) {
      if (arg == s.name) return nullptr;
    }
    return arg.data();
  }
  return nullptr;
}

// Writes the help or the version text; a failed write is named, as every command's output is.
int PrintToStandardOutput(const std::string& text) {
  dravello::cli::OutputBuffer output(stdout);
  output.Write(text);
  return dravello::cli::FinishOutput(&output, dravello::cli::kStandardOutput, stderr)
             ? dravello::cli::kExitOk
             : kExitFailure;
}

// Runs the command that program_args (the program's name first) name.
int Run(std::vector<std::string> program_args) {
  CLI::App app{
      "Queries a BIN database file: semicolon-separated single-byte text, one record per line, "
      "the BIN in the first six characters.",
      "dravello-cli"};
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", std::string("dravello-cli ") + dravello::kVersion,
                       "Print the version and exit");
  std::vector<CLI::App*> commands;
  for (const dravello::cli::Subcommand& s : kSubcommands) {
    commands.push_back(app.add_subcommand(s.name));
    s.add(commands.back());
  }
  app.footer(std::string(dravello::cli::kExitStatusHelp) +
             "\nRun 'dravello-cli SUBCOMMAND --help' for the options of each.");

  std::vector<std::string> args = SplitEmptyAssignments(std::move(program_args));
  std::vector<char*> arg_pointers;
  for (std::string& arg : args)
    arg_pointers.push_back(arg.data());
  try {
    app.parse(static_cast<int>(arg_pointers.size()), arg_pointers.data());
  } catch (const CLI::CallForHelp&) {
    return PrintToStandardOutput(app.help());  // the help of the chosen subcommand, if any
  } catch (const CLI::CallForAllHelp&) {
    return PrintToStandardOutput(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& e) {
    return PrintToStandardOutput(std::string(e.what()) + "\n");
  } catch (const CLI::ParseError& e) {
    const char* unknown =
        app.get_subcommands().empty() ? UnknownSubcommand(app, arg_pointers) : nullptr;
    if (unknown != nullptr) {
      std::fprintf(stderr, "dravello-cli: unknown subcommand %s\n\n%s", unknown,
                   app.help().c_str());
    } else {
      std::fprintf(stderr, "dravello-cli: %s\n\n%s", e.what(), app.help().c_str());
    }
    return kExitUsage;
  }

  // The process ends right after the command.
  dravello::cli::LeaveDatabaseAtEnd(true);
  for (size_t i = 0; i < commands.size(); ++i) {
    if (*commands[i]) return kSubcommands[i].run(stdout, stderr);
  }
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  dravello::UseBinaryStandardStreams();  // CR LF and every byte pass unchanged
  // A standard stream closed at start would give its number to the next file opened, which
  // would then get that stream's bytes. Its number is taken by a descriptor that cannot be used
  // for the stream, so that a command writing to a closed output fails instead of writing
  // nowhere.
  if (!dravello::OpenClosedStandardDescriptors()) return kExitFailure;
  // An interrupted command leaves no half-written temporary file behind.
  dravello::RemoveTemporaryFilesOnSignals();
  try {
    // Windows gives main its arguments in the ANSI code page; the core takes UTF-8 names.
    return Run(dravello::ProgramArguments(argc, argv));
  } catch (const std::bad_alloc&) {
    std::fputs("Out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dravello-cli: %s\n", e.what());
  }
  return kExitFailure;
}
