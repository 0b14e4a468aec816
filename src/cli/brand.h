// dravello-cli brand: the built-in brand group of BIN texts.
#ifndef DRAVELLO_CLI_BRAND_H_
#define DRAVELLO_CLI_BRAND_H_

#include <cstdio>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace dravello::cli {

// Writes one line per BIN text to out: the text, then the Brand, Column3, Type1 and Type2 of the
// brand group it resolves to, joined by ";". Returns the exit status.
int Brand(const std::vector<std::string>& bin_texts, std::FILE* out, std::FILE* err);

// The subcommand table's entry: adds the options to cmd, and runs on what they were given.
void AddBrand(CLI::App* cmd);
int RunBrand(std::FILE* out, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_BRAND_H_
