// dravello-cli lists: the Filter page's brand and card type lists from the data, as the sections
// of the configuration file that hold them.
#ifndef DRAVELLO_CLI_LISTS_H_
#define DRAVELLO_CLI_LISTS_H_

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace dravello {
struct SelectorLists;
}

namespace dravello::cli {

struct ListsOptions {
  std::string db;
  bool write_ini = false;
  std::string ini;  // the configuration file that receives the lists
};

// The sections [BRANDS] (NumOfBrands, Brand1..N), [TYPE1] and [TYPE2] (NumOfTypes, Type1..N) that
// hold lists, in that order, each line ending in CR LF: what the configuration file holds when the
// lists are written into a file without them. A value the configuration reader would change
// (blanks at its ends, quotes around it) is written in double quotes.
std::string ListSections(const SelectorLists& lists);

// Loads the database and writes its lists (CollectSelectorLists) to out as ListSections gives
// them, or, with write_ini, into the configuration file, every other line of it kept; messages go
// to err. Returns the exit status: kExitLoadError when the database cannot be loaded, kExitFailure
// when the output or the file cannot be written (the file is then as it was).
int Lists(const ListsOptions& options, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddLists(CLI::App* cmd);
int RunLists(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_LISTS_H_
