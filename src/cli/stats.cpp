#include "cli/stats.h"

#include <CLI/CLI.hpp>

#include "cli/common.h"
#include "cli/output.h"
#include "data/bin_store.h"

namespace dravello::cli {
namespace {

// Lives at namespace scope because CLI11 keeps a reference to it after AddStats returns and fills
// it during parsing.
std::string parsed_db;  // the database the command line named

}  // namespace

int Stats(const std::string& db_path, std::FILE* out, std::FILE* err) {
  if (!CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  const DatabasePtr db = LoadDatabase(db_path, err);
  if (!db) return kExitLoadError;

  OutputBuffer output(out);
  output.AppendLine("lines=" + std::to_string(db->LineCount()));
  output.AppendLine("records=" + std::to_string(db->Store().RecordCount()));
  output.AppendLine("lowest=" + std::to_string(db->Store().LowestBin()));
  output.AppendLine("highest=" + std::to_string(db->Store().HighestBin()));
  if (!db->Table().FileName().empty())
    output.AppendLine("records8=" + std::to_string(db->Table().RecordCount()));
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

void AddStats(CLI::App* cmd) {
  cmd->description("Load the database and show its counts");
  cmd->footer(
      "Prints lines=N (lines of the file), records=N (records stored), lowest=N and highest=N "
      "(the lowest and highest stored BIN; 1000000000 and 0 when none is stored), and "
      "records8=N (the records of the eight-digit table) when the database has one.\n" +
      std::string(kExitStatusHelp));
  cmd->add_option("--db", parsed_db, "Database file")->required()->type_name("FILE");
}

int RunStats(std::FILE* out, std::FILE* err) {
  return Stats(parsed_db, out, err);
}

}  // namespace dravello::cli
