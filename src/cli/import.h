// dravello-cli import: a BIN list in, a database file out.
#ifndef DRAVELLO_CLI_IMPORT_H_
#define DRAVELLO_CLI_IMPORT_H_

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace dravello::cli {

struct ImportOptions {
  std::string format = "auto";  // "auto" or the name of a layout of importer::kListLayouts
  std::string input = "-";      // "-": standard input
  std::string output = "-";     // "-": standard output
};

// Imports the list through importer::ImportFile: the database goes to the output file (replaced
// only when complete) or, for "-", to standard output, after what out (standard output) holds
// is flushed; the summary or a message goes to err. Returns the exit status.
int Import(const ImportOptions& options, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddImport(CLI::App* cmd);
int RunImport(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_IMPORT_H_
