// dravello-cli: looks up card numbers, filters records and lists card types of a BIN database.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/import_command.h"
#include "data/internal/platform.h"
#include "data/version.h"

namespace {

using dravello::cli::kExitFailure;
using dravello::cli::kExitUsage;

// "--brand=" names the empty criterion, as "--brand ''" does; the argument parser would take the
// former for a missing value, so it becomes the latter.
std::vector<std::string> SplitEmptyAssignments(int argc, char** argv) {
  std::vector<std::string> args;
  bool options_end = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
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

int Run(int argc, char** argv) {
  CLI::App app{
      "Queries a BIN database file: semicolon-separated single-byte text, one record per line, "
      "the BIN in the first six characters.",
      "dravello-cli"};
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", std::string("dravello-cli ") + dravello::kVersion,
                       "Print the version and exit");
  const std::string exit_status =
      "Exit status: 0 done, 1 an input or output file failed, 2 the database could not be "
      "loaded, 64 bad usage. Output lines end with LF; texts are written byte for byte.\n";

  dravello::cli::LookupOptions lookup;
  CLI::App* lookup_cmd = app.add_subcommand("lookup", "Look up BINs or card numbers");
  lookup_cmd->footer(
      "Each input line is looked up by its first six characters (upper-cased, after blanks and "
      "control characters at both ends are removed). The result line of each BIN found goes to "
      "standard output; each line not found goes, exactly as read, to OUT. Blank lines go "
      "nowhere; input order is kept. Lines end at CR LF, LF or CR; a NUL byte ends the input. "
      "Only BINs from 200000 to 999999 are found.\n" +
      exit_status);
  lookup_cmd->add_option("--db", lookup.db, "Database file")->required()->type_name("FILE");
  CLI::Option* not_found_opt =
      lookup_cmd
          ->add_option("--not-found", lookup.not_found,
                       "Write the lines not found to OUT (created, or replaced once complete)")
          ->type_name("OUT");
  lookup_cmd->add_option("INPUT", lookup.input, "Input file; standard input when absent or -")
      ->type_name("");

  dravello::cli::FilterOptions filter;
  CLI::App* filter_cmd =
      app.add_subcommand("filter", "List the records that match a brand, card types and country");
  filter_cmd->footer(
      "Prints the result line of every record that passes all four criteria, in ascending BIN "
      "order. A criterion \"All\" (exactly so) accepts every record. --brand matches when its "
      "text occurs within the record's brand (\"MAESTRO\" matches \"SWITCH/MAESTRO\"); the "
      "others must equal the record's field. Letter case counts, and records hold capitals only. "
      "An empty --brand matches no record.\n" +
      exit_status);
  filter_cmd->add_option("--db", filter.db, "Database file")->required()->type_name("FILE");
  for (const dravello::FilterCriterion& c : dravello::kFilterCriteria) {
    filter_cmd
        ->add_option("--" + std::string(c.name), filter.criteria.*c.text,
                     std::string(c.caption) + " (default All)")
        ->type_name("TEXT");
  }

  dravello::cli::TypesOptions types;
  CLI::App* types_cmd = app.add_subcommand("types", "List the card types of a brand's records");
  types_cmd->footer(
      "Prints the card type 1 list, then the card type 2 list, that the records of the brand "
      "give (a record's brand must equal --brand; \"All\" takes every record), each in the "
      "order of a sorted selector, \"All\" included: lines TYPE1;ENTRY, then TYPE2;ENTRY.\n" +
      exit_status);
  types_cmd->add_option("--db", types.db, "Database file")->required()->type_name("FILE");
  types_cmd->add_option("--brand", types.brand, "Card brand (default All)")->type_name("TEXT");

  std::vector<std::string> bin_texts;
  CLI::App* brand_cmd = app.add_subcommand("brand", "Show the built-in brand group of BIN texts");
  brand_cmd->footer(
      "Prints one line per BIN text: the text, then the Brand, Column3, Type1 and Type2 of the "
      "brand group it resolves to, joined by \";\". A text that is no BIN from 200000 to 999999, "
      "or that no range covers, gives UNKNOWN BRAND.\n" +
      exit_status);
  brand_cmd->add_option("BIN_TEXT", bin_texts, "BIN texts such as 493600")
      ->required()
      ->type_name("");

  std::string stats_db;
  CLI::App* stats_cmd = app.add_subcommand("stats", "Load the database and show its counts");
  stats_cmd->footer(
      "Prints lines=N (lines of the file), records=N (records stored), lowest=N and highest=N "
      "(the lowest and highest stored BIN; 1000000000 and 0 when none is stored).\n" +
      exit_status);
  stats_cmd->add_option("--db", stats_db, "Database file")->required()->type_name("FILE");

  dravello::cli::ImportOptions import_options;
  CLI::App* import_cmd = dravello::cli::AddImportCommand(&app, &import_options);
  app.footer(exit_status + "\nRun 'dravello-cli SUBCOMMAND --help' for the options of each.");

  std::vector<std::string> args = SplitEmptyAssignments(argc, argv);
  std::vector<char*> arg_pointers;
  for (std::string& arg : args)
    arg_pointers.push_back(arg.data());
  try {
    app.parse(static_cast<int>(arg_pointers.size()), arg_pointers.data());
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);  // the help of the chosen subcommand, if any
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  } catch (const CLI::CallForVersion& e) {
    std::printf("%s\n", e.what());
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "dravello-cli: %s\n\n%s", e.what(), app.help().c_str());
    return kExitUsage;
  }

  // The process ends right after the command.
  dravello::cli::LeaveDatabaseAtEnd(true);
  if (*lookup_cmd) {
    lookup.write_not_found = not_found_opt->count() > 0;
    return dravello::cli::RunLookup(lookup, stdout, stderr);
  }
  if (*filter_cmd) return dravello::cli::RunFilter(filter, stdout, stderr);
  if (*types_cmd) return dravello::cli::RunTypes(types, stdout, stderr);
  if (*brand_cmd) return dravello::cli::RunBrand(bin_texts, stdout, stderr);
  if (*stats_cmd) return dravello::cli::RunStats(stats_db, stdout, stderr);
  if (*import_cmd) return dravello::cli::RunImport(import_options, stdout, stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  dravello::platform::UseBinaryStandardStreams();  // CR LF and every byte pass unchanged
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("Out of memory\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dravello-cli: %s\n", e.what());
  }
  return kExitFailure;
}
