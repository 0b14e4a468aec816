// The subcommands of dravello-cli, each a thin front end on the data core.
#ifndef DRAVELLO_CLI_COMMANDS_H_
#define DRAVELLO_CLI_COMMANDS_H_

#include <cstdio>
#include <string>
#include <vector>

#include "data/filter.h"

namespace dravello::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;    // an input or output file failed, or memory ran out
inline constexpr int kExitLoadError = 2;  // the database file could not be loaded
inline constexpr int kExitUsage = 64;     // bad usage (the arguments)

struct LookupOptions {
  std::string db;
  std::string input = "-";  // "-": standard input
  bool write_not_found = false;
  std::string not_found;  // the file that receives the lines not found
};

struct FilterOptions {
  std::string db;
  FilterCriteria criteria;
};

struct TypesOptions {
  std::string db;
  std::string brand{kAllEntry};
};

// Whether a command that ends leaves its database in memory instead of freeing it: for a process
// that ends right after the command, as the system takes the memory back faster at once. Off
// unless set.
void LeaveDatabaseAtEnd(bool leave);

// Each command writes its lines (LF-terminated) to out and its messages to err, and returns the
// exit status. A database that cannot be loaded gives kExitLoadError with nothing on out.
int RunLookup(const LookupOptions& options, std::FILE* out, std::FILE* err);
int RunFilter(const FilterOptions& options, std::FILE* out, std::FILE* err);
int RunTypes(const TypesOptions& options, std::FILE* out, std::FILE* err);
int RunBrand(const std::vector<std::string>& bin_texts, std::FILE* out, std::FILE* err);
int RunStats(const std::string& db, std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_COMMANDS_H_
