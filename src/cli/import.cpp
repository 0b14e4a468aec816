#include "cli/import.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "cli/common.h"
#include "cli/input.h"
#include "cli/output.h"
#include "data/display_list.h"
#include "data/errors.h"
#include "import/import_error.h"
#include "import/importer.h"
#include "import/replace_file.h"

namespace dravello::cli {
namespace {

importer::InputFormat FormatOf(const std::string& name) {
  if (name == "bin-list") return importer::InputFormat::kBinList;
  if (name == "ranges") return importer::InputFormat::kRanges;
  return importer::InputFormat::kAuto;
}

ImportOptions parsed;  // what the command line gave

}  // namespace

int Import(const ImportOptions& options, std::FILE* out, std::FILE* err) {
  const bool from_stdin = options.input == "-";
  const std::string input_name = from_stdin ? "standard input" : "\"" + options.input + "\"";
  std::string input;
  if (!ReadInput(options.input, &input, err)) return kExitFailure;

  std::string database;
  importer::ImportSummary summary;
  try {
    summary = importer::ImportBinList(input, FormatOf(options.format), &database);
  } catch (const importer::ImportError& e) {
    PrintError(err, "Cannot import " + input_name + ". " + e.what());
    return kExitFailure;
  }
  std::string().swap(input);

  if (options.output == "-") {
    OutputBuffer output(out);
    output.Write(database);
    if (const int error = output.Finish(); error != 0) {
      PrintError(err, std::string("Cannot write to standard output. ") + std::strerror(error));
      return kExitFailure;
    }
  } else {
    std::string error;
    if (!importer::ReplaceFile(options.output, database, &error)) {
      PrintError(err, error);
      return kExitFailure;
    }
  }
  const std::string text = importer::SummaryText(summary);
  std::fwrite(text.data(), 1, text.size(), err);
  return kExitOk;
}

void AddImport(CLI::App* cmd) {
  cmd->description("Turn a public BIN list into a database file");
  cmd->footer(
      "Reads a UTF-8 comma CSV list of the layout \"bin-list\" (heading BIN,Brand,Type,Category,"
      "Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName) or \"ranges\" (heading "
      "iin_start,iin_end,number_length,number_luhn,scheme,brand,type,prepaid,country,bank_name,"
      "bank_logo,bank_url,bank_phone,bank_city, number_luhn optional) and writes one record per "
      "six-digit BIN, ascending: BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;"
      "URL, CR LF, Windows-1252. Longer BINs and ranges cover their six-digit prefixes; an exact "
      "six-digit entry wins a BIN, else the first row. Country names and codes come from the "
      "built-in country list. A summary of the rows read, written, skipped and merged goes to "
      "standard error.\n"
      "Exit status: 0 done, 1 the input could not be read or is no such list, or the output "
      "failed (an output file is then left as it was), 64 bad usage.\n");
  cmd->add_option("--format", parsed.format,
                  "Layout of the input; auto (the default) reads it from the heading")
      ->check(CLI::IsMember({"auto", "bin-list", "ranges"}))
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
