#include "cli/import.h"

#include <CLI/CLI.hpp>
#include <iterator>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/output.h"
#include "import/importer.h"

namespace dravello::cli {
namespace {

// Falls back to kAuto for a name that matches no layout, "auto" among them. A mistyped name is
// therefore rejected only on the command line, where --format checks it; a direct caller of Import
// gets kAuto without a message.
importer::InputFormat FormatOf(const std::string& name) {
  for (const importer::ListLayout& layout : importer::kListLayouts) {
    if (name == layout.name) return layout.format;
  }
  return importer::InputFormat::kAuto;
}

// The names --format takes: auto, then each layout's.
std::vector<std::string> FormatNames() {
  std::vector<std::string> names = {"auto"};
  for (const importer::ListLayout& layout : importer::kListLayouts)
    names.emplace_back(layout.name);
  return names;
}

// "the layout "A" (heading ...), "B" (heading ...) or "C" (heading ..., X optional)".
std::string LayoutsHelp() {
  std::string text = "the layout ";
  const size_t count = std::size(importer::kListLayouts);
  for (size_t i = 0; i < count; ++i) {
    const importer::ListLayout& layout = importer::kListLayouts[i];
    // The conditional is evaluated before the +=. With three layouts, i = 1 puts ", " before the
    // second and i = 2, where i + 1 == count, puts " or " before the last; with two, only " or "
    // appears.
    if (i > 0) text += i + 1 == count ? " or " : ", ";
    text += "\"" + std::string(layout.name) + "\" (heading " + std::string(layout.heading);
    if (!layout.optional_column.empty()) {
      text += ", " + std::string(layout.optional_column) + " optional";
    }
    text += ")";
  }
  return text;
}

ImportOptions parsed;  // what the command line gave

}  // namespace

int Import(const ImportOptions& options, std::FILE* out, std::FILE* err) {
  // The summary always goes to standard error: closed, it fails the import before anything is
  // read or written, with no message, as standard output may hold the database.
  if (options.output == "-" && !CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  if (!CanWriteTo(err, kStandardError, nullptr)) return kExitFailure;
  std::fflush(out);  // what was written before comes first
  const importer::ImportResult result =
      importer::ImportFile(options.input, FormatOf(options.format), options.output);
  if (!result.ok) {
    PrintError(err, result.error);
    return kExitFailure;
  }
  const std::string text = importer::SummaryText(result.summary);
  std::fwrite(text.data(), 1, text.size(), err);
  return kExitOk;
}

void AddImport(CLI::App* cmd) {
  cmd->description("Turn a public BIN list into a database file");
  cmd->footer(
      "Reads a UTF-8 comma CSV list of " + LayoutsHelp() +
      " and writes one record per "
      "six-digit BIN, ascending: BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;"
      "URL, CR LF, Windows-1252. Longer BINs and ranges cover their six-digit prefixes; an exact "
      "six-digit entry wins a BIN, else the first row. Country names and codes come from the "
      "built-in country list. A list with eight-digit BINs (entries of eight or more digits, "
      "read by their first eight, or ranges with eight-digit ends) also gets the eight-digit "
      "table OUT.8.csv beside OUT.csv (OUT.8 beside OUT): one record per eight-digit key, an "
      "exact entry winning over a range, else the first row; a prefix a range covers whole is a "
      "six-digit BIN alone. A table already there is replaced, emptied by a list without such "
      "BINs; standard output gets no table. A summary of the rows read, written, skipped and "
      "merged goes to standard error.\n"
      "Exit status: 0 done, 1 the input could not be read or is no such list, or the output "
      "failed (an output file is then left as it was), 64 bad usage. A closed standard output "
      "when it is the output, or a closed standard error, fails the import at once.\n");
  cmd->add_option("--format", parsed.format,
                  "Layout of the input; auto (the default) reads it from the heading")
      ->check(CLI::IsMember(FormatNames()))
      ->type_name("LAYOUT");
  cmd->add_option("-o,--output", parsed.output,
                  "Database file to write, replaced only when complete; standard output when "
                  "absent or -")
      ->type_name("OUT");
  cmd->add_option("INPUT", parsed.input, "BIN list; standard input when absent or -")
      ->type_name("");
}

int RunImport(std::FILE* out, std::FILE* err) {
  return Import(parsed, out, err);
}

}  // namespace dravello::cli
