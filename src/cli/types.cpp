#include "cli/types.h"

#include <CLI/CLI.hpp>
#include <string>
#include <utility>

#include "cli/common.h"
#include "cli/output.h"
#include "data/selector_order.h"
#include "data/type_lists.h"

namespace dravello::cli {
namespace {

// brand stays at kAllEntry when --brand is not given.
TypesOptions parsed;  // what the command line gave

}  // namespace

int Types(const TypesOptions& options, std::FILE* out, std::FILE* err) {
  if (!CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  const DatabasePtr db = LoadDatabase(options.db, err);
  if (!db) return kExitLoadError;

  TypeLists lists = CollectTypeLists(db->Store(), db->Table(), options.brand);
  OutputBuffer output(out);
  for (const std::string& entry : SortedForSelector(std::move(lists.type1))) {
    output.Append("TYPE1;");
    output.AppendLine(entry);
  }
  for (const std::string& entry : SortedForSelector(std::move(lists.type2))) {
    output.Append("TYPE2;");
    output.AppendLine(entry);
  }
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

void AddTypes(CLI::App* cmd) {
  cmd->description("List the card types of a brand's records");
  cmd->footer(
      "Prints the card type 1 list, then the card type 2 list, that the records of the brand "
      "give (a record's brand must equal --brand; \"All\" takes every record), each in the "
      "order of a sorted selector, \"All\" included: lines TYPE1;ENTRY, then TYPE2;ENTRY.\n" +
      std::string(kExitStatusHelp));
  cmd->add_option("--db", parsed.db, "Database file")->required()->type_name("FILE");
  cmd->add_option("--brand", parsed.brand, "Card brand (default All)")->type_name("TEXT");
}

int RunTypes(std::FILE* out, std::FILE* err) {
  return Types(parsed, out, err);
}

}  // namespace dravello::cli
