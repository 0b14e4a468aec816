// dravello-cli types: the card type selectors' entries that a brand's records give.
#ifndef DRAVELLO_CLI_TYPES_H_
#define DRAVELLO_CLI_TYPES_H_

#include <cstdio>
#include <string>

#include "data/filter.h"

namespace CLI {
class App;
}

namespace dravello::cli {

struct TypesOptions {
  std::string db;
  std::string brand{kAllEntry};
};

// Writes the card type 1 entries, then the card type 2 entries, of the brand's records to out in
// the order of a sorted selector ("All" included), as lines TYPE1;ENTRY and TYPE2;ENTRY, and
// messages to err. Returns the exit status; a database that cannot be loaded gives kExitLoadError
// with nothing on out.
int Types(const TypesOptions& options, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddTypes(CLI::App* cmd);
int RunTypes(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_TYPES_H_
