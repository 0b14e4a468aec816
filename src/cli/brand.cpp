#include "cli/brand.h"

#include <CLI/CLI.hpp>

#include "cli/common.h"
#include "cli/output.h"
#include "data/brand_index.h"

namespace dravello::cli {
namespace {

std::vector<std::string> parsed;  // the BIN texts the command line gave

}  // namespace

int Brand(const std::vector<std::string>& bin_texts, std::FILE* out, std::FILE* err) {
  if (!CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  OutputBuffer output(out);
  for (const std::string& text : bin_texts) {
    const BrandGroup& group = LookupBrandGroup(text);
    output.Append(text);
    for (const std::string* field : {&group.Brand, &group.Column3, &group.Type1, &group.Type2}) {
      output.Append(';');
      output.Append(*field);
    }
    output.Append('\n');
    output.MaybeFlush();
  }
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

void AddBrand(CLI::App* cmd) {
  cmd->description("Show the built-in brand group of BIN texts");
  cmd->footer(
      "Prints one line per BIN text: the text, then the Brand, Column3, Type1 and Type2 of the "
      "brand group it resolves to, joined by \";\". A text that is no BIN from 200000 to 999999, "
      "or that no range covers, gives UNKNOWN BRAND.\n" +
      std::string(kExitStatusHelp));
  cmd->add_option("BIN_TEXT", parsed, "BIN texts such as 493600")->required()->type_name("");
}

int RunBrand(std::FILE* out, std::FILE* err) {
  return Brand(parsed, out, err);
}

}  // namespace dravello::cli
