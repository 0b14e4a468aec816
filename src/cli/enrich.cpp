#include "cli/enrich.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/file_streams.h"
#include "base/file_writer.h"
#include "cli/common.h"
#include "cli/output.h"
#include "data/bin_database.h"
#include "data/brand_index.h"
#include "data/csv_text.h"
#include "import/csv_enrich.h"

namespace dravello::cli {
namespace {

EnrichCommandOptions parsed;  // what the command line gave

// Closes a stream the command opened, not standard input.
struct StreamCloser {
  void operator()(std::FILE* f) const {
    if (f != stdin) std::fclose(f);
  }
};

using InputStream = std::unique_ptr<std::FILE, StreamCloser>;

// The enrichment's options from the command's, with the database's eight-digit table.
importer::EnrichOptions EnrichOptionsOf(const EnrichCommandOptions& options,
                                        const BinDatabase& db) {
  importer::EnrichOptions enrich;
  enrich.table = &db.Table();
  enrich.format =
      options.format == "json" ? importer::EnrichFormat::kJson : importer::EnrichFormat::kCsv;
  enrich.heading = !options.no_heading;
  enrich.column = options.column;
  return enrich;
}

// Enriches input, named input_name in messages, into write. False, the error printed, when the
// input cannot be read or is no CSV that can be enriched; exceptions from write pass through.
bool EnrichInput(const BinDatabase& db, const EnrichCommandOptions& options, std::FILE* input,
                 const std::string& input_name, const std::function<void(std::string_view)>& write,
                 importer::EnrichSummary* summary, std::FILE* err) {
  bool read_failed = false;
  try {
    *summary = importer::EnrichCsv(
        db.Store(), BuildBrandIndex(), EnrichOptionsOf(options, db),
        [&](char* buffer, size_t n) {
          const size_t got = std::fread(buffer, 1, n, input);
          if (got == 0 && std::ferror(input)) {
            const int error = errno != 0 ? errno : EIO;
            read_failed = true;
            throw std::runtime_error("Cannot read " + input_name + ". " + ErrorText(error));
          }
          return got;
        },
        write, LoadThreadsOfMachine());
  } catch (const CsvError& e) {
    PrintError(err, "Cannot enrich " + input_name + ". " + e.what());
    return false;
  } catch (const importer::EnrichColumnError& e) {
    PrintError(err, "Cannot enrich " + input_name + ". " + e.what() +
                        (options.no_heading ? "" : ". Name it with --column NAME or --column N"));
    return false;
  } catch (const std::runtime_error& e) {
    if (!read_failed) throw;
    PrintError(err, e.what());
    return false;
  }
  return true;
}

}  // namespace

int Enrich(const EnrichCommandOptions& options, std::FILE* out, std::FILE* err) {
  const bool to_stdout = options.output == "-";
  if (to_stdout && !CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  if (!CanWriteTo(err, kStandardError, nullptr)) return kExitFailure;
  if (options.no_heading && options.column.empty()) {
    PrintError(err, "dravello-cli: --no-heading needs the card column by number (--column N)");
    return kExitUsage;
  }
  const DatabasePtr db = LoadDatabaseAndBrandIndex(options.db, err);
  if (!db) return kExitLoadError;

  const bool from_stdin = options.input == "-";
  const std::string input_name =
      from_stdin ? std::string("standard input") : "\"" + options.input + "\"";
  const InputStream input(from_stdin ? stdin : OpenReadStream(options.input));
  if (!input) {
    PrintError(err, FileOpenError(options.input, ErrorText(errno)).what());
    return kExitFailure;
  }

  // The output file is written beside itself and replaces the old one only when complete.
  FileWriter file;
  if (!to_stdout && !file.Open(options.output)) {
    PrintError(err, FileCreateError(options.output, file.reason()).what());
    return kExitFailure;
  }
  std::fflush(out);  // what was written before comes first
  OutputBuffer rows(out);
  importer::EnrichSummary summary;
  const auto write = [&](std::string_view bytes) {
    if (to_stdout) {
      rows.Write(bytes);
    } else {
      file.Append(bytes);  // a failure shows at Commit
    }
  };
  if (!EnrichInput(*db, options, input.get(), input_name, write, &summary, err)) {
    return kExitFailure;
  }

  bool ok = true;
  if (to_stdout) {
    ok = FinishOutput(&rows, kStandardOutput, err);
  } else if (!file.Commit()) {
    PrintError(err, FileWriteErrorText(options.output, file.reason()));
    ok = false;
  }
  if (ok) PrintError(err, importer::EnrichSummaryText(summary));
  return ok ? kExitOk : kExitFailure;
}

void AddEnrich(CLI::App* cmd) {
  cmd->description("Append the BIN's fields to every row of a CSV file of card numbers");
  cmd->footer(
      "Reads an RFC 4180 CSV (commas, double quotes, line breaks inside quoted fields; UTF-8, a "
      "byte order mark allowed; CR LF or LF) and writes it with eleven columns appended to every "
      "row: bin, brand, bank, type1, type2, country, country_a2, country_a3, country_numeric, "
      "bank_phone, bank_url (the result line's fields, in UTF-8); empty where the number is not "
      "found. The heading row gets the eleven names. The card column is the first headed card, "
      "card_number, pan, bin, cc or number (any case) unless --column names it. A field's key: "
      "blanks and dashes removed, its first eight characters when they are digits naming a key "
      "of the eight-digit table beside the database, else its first six when they are digits "
      "naming a record (any BIN from 000000 on, unlike lookup); masked numbers such as "
      "411111******1111 work. "
      "Fields are written as read, quoted only where needed; CR LF after every row; rows in input "
      "order, a row with another field count kept and counted. A summary goes to standard "
      "error.\n"
      "Exit status: 0 done, 1 an input or output file failed or the CSV is bad (an unterminated "
      "quote, a NUL byte, invalid UTF-8 in the card column: the line is named and an output file "
      "is left as it was), 2 the database could not be loaded, 64 bad usage.\n");
  cmd->add_option("--db", parsed.db, "Database file")->required()->type_name("FILE");
  cmd->add_option("--column", parsed.column, "Card column: its heading or its 1-based number")
      ->type_name("NAME|N");
  cmd->add_flag("--no-heading", parsed.no_heading,
                "The first row is data, not headings (needs --column N)");
  cmd->add_option("--format", parsed.format,
                  "csv (the default): the rows with the columns appended; json: JSON Lines, one "
                  "object per row")
      ->check(CLI::IsMember({"csv", "json"}))
      ->type_name("csv|json");
  cmd->add_option("-o,--output", parsed.output,
                  "File to write, replaced only when complete; standard output when absent or -")
      ->type_name("OUT");
  cmd->add_option("INPUT", parsed.input, "CSV file; standard input when absent or -")
      ->type_name("");
}

int RunEnrich(std::FILE* out, std::FILE* err) {
  return Enrich(parsed, out, err);
}

}  // namespace dravello::cli
