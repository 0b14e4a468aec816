// dravello-cli filter: the records that pass a brand, card types and country, in BIN order.
#ifndef DRAVELLO_CLI_FILTER_H_
#define DRAVELLO_CLI_FILTER_H_

#include <cstdio>
#include <string>

#include "data/filter.h"

namespace CLI {
class App;
}

namespace dravello::cli {

struct FilterOptions {
  std::string db;
  FilterCriteria criteria;
};

// Writes the result line (LF-terminated) of every record of the database that passes the criteria
// to out, in ascending BIN order, and messages to err. Returns the exit status; a database that
// cannot be loaded gives kExitLoadError with nothing on out.
int Filter(const FilterOptions& options, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddFilter(CLI::App* cmd);
int RunFilter(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_FILTER_H_
