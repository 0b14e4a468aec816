// dravello-cli lookup: the result line of each BIN or card number found, the lines not found apart.
#ifndef DRAVELLO_CLI_LOOKUP_H_
#define DRAVELLO_CLI_LOOKUP_H_

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace dravello::cli {

struct LookupOptions {
  std::string db;
  std::string input = "-";  // "-": standard input
  bool write_not_found = false;
  std::string not_found;  // the file that receives the lines not found
  bool json = false;      // JSON Lines, one object per line looked up, instead of result lines
};

// Looks up each line of the input in the database: the result lines of the BINs found go to out
// (LF-terminated; with json an object per line that is not blank, found or not:
// {"input":LINE,"found":BOOL,"bin":...} with the eleven fields in UTF-8, "" when not found), the
// lines not found to the not-found file when one is asked for (replaced only when complete),
// messages to err. Returns the exit status; a database that cannot be loaded gives kExitLoadError
// with nothing on out.
int Lookup(const LookupOptions& options, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddLookup(CLI::App* cmd);
int RunLookup(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_LOOKUP_H_
