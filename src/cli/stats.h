// dravello-cli stats: the counts of a loaded database.
#ifndef DRAVELLO_CLI_STATS_H_
#define DRAVELLO_CLI_STATS_H_

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace dravello::cli {

// Loads the database and writes lines=N, records=N, lowest=N and highest=N to out, messages to
// err. Returns the exit status; a database that cannot be loaded gives kExitLoadError with nothing
// on out.
int Stats(const std::string& db_path, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddStats(CLI::App* cmd);
int RunStats(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_STATS_H_
