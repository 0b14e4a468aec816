// dravello-cli import: a BIN list in, a database file out.
#ifndef DRAVELLO_CLI_IMPORT_COMMAND_H_
#define DRAVELLO_CLI_IMPORT_COMMAND_H_

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace dravello::cli {

struct ImportOptions {
  std::string format = "auto";  // "auto", "bin-list" or "ranges"
  std::string input = "-";      // "-": standard input
  std::string output = "-";     // "-": standard output
};

// Adds the subcommand to app, its options bound to *options.
CLI::App* AddImportCommand(CLI::App* app, ImportOptions* options);

// Imports the list, writes the database to out or to the output file (replaced only when
// complete), and the summary or a message to err. Returns the exit status.
int RunImport(const ImportOptions& options, std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_IMPORT_COMMAND_H_
