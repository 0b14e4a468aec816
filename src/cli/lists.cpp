#include "cli/lists.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/output.h"
#include "config/config_keys.h"
#include "config/ini_file.h"
#include "data/criteria.h"
#include "data/selector_lists.h"

namespace dravello::cli {
namespace {

// The parser fills these fields after AddLists has returned, so they need static storage.
ListsOptions parsed;  // what the command line gave
CLI::Option* ini_option = nullptr;

// The lists from the records, in table order, with each entry as the file holds it: the file's
// reader takes blanks and quotes off a value, and IniValueFor keeps them.
struct ListValues {
  const ListKeys& keys;
  std::vector<std::string> entries;
};

std::vector<ListValues> AsValues(const SelectorLists& lists) {
  std::vector<ListValues> values;
  for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
    if (kFilterCriteria[i].source != ListSource::kRecords) continue;
    ListValues& list = values.emplace_back(ListValues{kFilterCriteria[i].keys, {}});
    for (const std::string& entry : lists[i])
      list.entries.push_back(IniValueFor(entry));
  }
  return values;
}

}  // namespace

std::string ListSections(const SelectorLists& lists) {
  std::string text;
  for (const ListValues& list : AsValues(lists)) {
    text += "[" + std::string(list.keys.section) + "]\r\n";
    text += std::string(list.keys.count_key) + "=" + std::to_string(list.entries.size()) + "\r\n";
    for (size_t i = 0; i < list.entries.size(); ++i) {
      text += ListEntryKey(list.keys, static_cast<int64_t>(i) + 1) + "=" + list.entries[i] + "\r\n";
    }
  }
  return text;
}

int Lists(const ListsOptions& options, std::FILE* out, std::FILE* err) {
  // With --ini nothing goes to standard output, which may then be closed.
  if (!options.write_ini && !CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  const DatabasePtr db = LoadDatabase(options.db, err);
  if (!db) return kExitLoadError;

  const SelectorLists lists = CollectSelectorLists(db->Store(), kFilterCriteria, &db->Table());
  // A file stores no record at BIN 0, so a list holds at most 999,999 texts and "All": never
  // more than the kMaxListCount entries the program reads.
  if (!options.write_ini) {
    OutputBuffer output(out);
    output.Write(ListSections(lists));
    return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
  }

  const std::vector<ListValues> values = AsValues(lists);
  std::vector<IniFile::ListEntries> entries;
  for (const ListValues& list : values)
    entries.push_back({list.keys, list.entries});
  try {
    IniFile ini(options.ini);
    ini.WriteLists(entries);
  } catch (const std::bad_alloc&) {
    PrintError(err, "Out of memory");
    return kExitFailure;
  } catch (const std::exception& e) {
    PrintError(err, e.what());
    return kExitFailure;
  }
  return kExitOk;
}

void AddLists(CLI::App* cmd) {
  cmd->description("Print the brand and card type lists of the database's records");
  cmd->footer(
      "Prints the sections [BRANDS] (NumOfBrands, Brand1..N), [TYPE1] and [TYPE2] (NumOfTypes, "
      "Type1..N) of Dravello.ini that list the Filter page's card brands and card types: \"All\" "
      "first, then every brand, type 1 and type 2 text the records hold, each once, in ascending "
      "byte order. Lines end with CR LF, ready to paste into Dravello.ini. With --ini the lists "
      "are written into INI instead: the three sections' counts and entries are set, every other "
      "section, key and line stays as it is, and a failed write leaves the file as it was.\n"
      "Exit status: 0 done, 1 the output or INI could not be written (INI is then as it was; a "
      "closed standard output without --ini fails at once), 2 "
      "the database could not be loaded, 64 bad usage. Texts are written byte for byte.\n");
  cmd->add_option("--db", parsed.db, "Database file")->required()->type_name("FILE");
  ini_option =
      cmd->add_option("--ini", parsed.ini,
                      "Write the lists into the configuration file INI (created when "
                      "missing) instead of printing them")
          ->type_name("INI")
          // An empty name is no file: the writer would name none in its message.
          ->check(
              [](const std::string& name) {
                return name.empty() ? std::string("the file name is empty") : std::string();
              },
              "");
}

int RunLists(std::FILE* out, std::FILE* err) {
  // The option's count decides, not the text of parsed.ini, so an --ini given with an empty name
  // still selects writing instead of falling back to printing.
  parsed.write_ini = ini_option->count() > 0;
  return Lists(parsed, out, err);
}

}  // namespace dravello::cli
