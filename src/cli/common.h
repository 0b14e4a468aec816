// What the subcommands of dravello-cli share: the subcommand table's entry, the exit statuses, the
// database load and the finishing of an output.
#ifndef DRAVELLO_CLI_COMMON_H_
#define DRAVELLO_CLI_COMMON_H_

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "data/bin_database.h"

namespace CLI {
class App;
}

namespace dravello::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;    // an input or output file failed, or memory ran out
inline constexpr int kExitLoadError = 2;  // the database file could not be loaded
inline constexpr int kExitUsage = 64;     // bad usage (the arguments)

// The help's closing paragraph on exit statuses and output, for the program and the subcommands on
// the database.
inline constexpr std::string_view kExitStatusHelp =
    "Exit status: 0 done, 1 an input or output file failed (a closed standard output fails at "
    "once), 2 the database could not be loaded, 64 bad usage. Output lines end with LF; texts are "
    "written byte for byte.\n";

// One subcommand of dravello-cli, as the dispatch table lists it.
struct Subcommand {
  // The word that names it on the command line.
  const char* name;
  // Gives cmd (the subcommand, already named) its description, footer and options; the parsed
  // values stay with the subcommand's own file until run.
  void (*add)(CLI::App* cmd);
  // Runs the subcommand on the parsed values, writing its output to out and its messages to err.
  // Returns the exit status.
  int (*run)(std::FILE* out, std::FILE* err);
};

// Whether a command that ends leaves its database in memory instead of freeing it: for a process
// that ends right after the command, as the system takes the memory back faster at once. Off
// unless set.
void LeaveDatabaseAtEnd(bool leave);

// Frees a database, or, after LeaveDatabaseAtEnd(true), leaves it to the system; the databases
// left stay reachable.
struct DatabaseDeleter {
  void operator()(BinDatabase* db) const;
};
using DatabasePtr = std::unique_ptr<BinDatabase, DatabaseDeleter>;

// Loads path into a new database as the program's start-up load does (an empty store first),
// with the result of LoadBinFile, on several threads; the file's lines are not kept. Returns
// nullptr after writing the loader's message to err.
DatabasePtr LoadDatabase(const std::string& path, std::FILE* err);

// LoadDatabase, with the built-in brand index (BuildBrandIndex) built beside the load, for the
// commands that write result lines.
DatabasePtr LoadDatabaseAndBrandIndex(const std::string& path, std::FILE* err);

// What a failed write to standard output or error names as its destination.
inline constexpr std::string_view kStandardOutput = "standard output";
inline constexpr std::string_view kStandardError = "standard error";

// Whether stream, where a command is to write, can be written at all (IsWritableStream): a
// standard output or error closed when the program started cannot. A command checks each stream
// it writes to before it does anything else, so that a closed one fails it (status 1) even when
// it would have written nothing, and before any file is created or replaced. When stream cannot
// be written, names destination on err as a failed write does ("Cannot write to standard output.
// Bad file descriptor") and returns false; with err nullptr (standard error's own check), names
// it nowhere.
bool CanWriteTo(std::FILE* stream, std::string_view destination, std::FILE* err);

class OutputBuffer;

// Finishes an output; on a failed write reports it to err, naming the destination, and returns
// false.
bool FinishOutput(OutputBuffer* output, std::string_view destination, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_COMMON_H_
