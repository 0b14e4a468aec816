// A CSV file of card numbers given back with the BIN's fields appended to every row, read and
// written as a stream.
#ifndef DRAVELLO_IMPORT_CSV_ENRICH_H_
#define DRAVELLO_IMPORT_CSV_ENRICH_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/bin_record.h"
#include "data/bin_store.h"
#include "data/brand_index.h"
#include "data/csv_text.h"
#include "data/eight_digit_table.h"

namespace dravello::importer {

// The names of the fields appended to each row, in order: the result line's fields.
inline constexpr std::array<std::string_view, 11> kEnrichColumns = {
    "bin",        "brand",           "bank",       "type1",   "type2", "country", "country_a2",
    "country_a3", "country_numeric", "bank_phone", "bank_url"};

// The headings that name the card column when none is chosen, compared in any case.
inline constexpr std::array<std::string_view, 6> kCardHeadings = {"card", "card_number", "pan",
                                                                  "bin",  "cc",          "number"};

// The eleven fields of record's result line (FormatRecordLine), in the order of kEnrichColumns,
// as the database holds them (Windows-1252): Bin, the group's Brand, Column3, Type1 and Type2
// (the group's where non-empty, else the record's), Country and Column7 to Column11.
std::array<std::string_view, 11> ResultFields(const BinRecord& record, const BrandGroup& group);

// Appends the fields of a result line to *out as members of a JSON object, each named as in
// kEnrichColumns and turned from Windows-1252 into UTF-8: `"bin":"411111","brand":...`. With
// record nullptr (nothing found) every value is "". No braces around them.
void AppendJsonResultMembers(const BinRecord* record, const BrandGroup& group, std::string* out);

enum class EnrichFormat {
  kCsv,   // the rows with the eleven columns appended, CR LF after each
  kJson,  // JSON Lines: one object per row, LF after each
};

struct EnrichOptions {
  EnrichFormat format = EnrichFormat::kCsv;
  // The first row holds the headings. Without them the column must be given by number.
  bool heading = true;
  // The card column: a heading (matched exactly, else in any case) or a 1-based number; empty
  // for the first column headed as kCardHeadings names.
  std::string column;
  // The eight-digit table beside the database, whose keys are looked up first (FindRecordForCard);
  // nullptr for none. It must outlive the enrichment.
  const EightDigitTable* table = nullptr;
};

// The rows an enrichment has read (the heading row not counted).
struct EnrichSummary {
  int64_t rows = 0;
  int64_t found = 0;
  int64_t not_found = 0;
  int64_t other_field_count = 0;  // rows whose field count is not the heading's (the first row's)
};

// "Rows read: 3, found: 2, not found: 1, rows with another field count: 0".
std::string EnrichSummaryText(const EnrichSummary& summary);

// A card column that cannot be found (a heading or number the file lacks, no heading that names
// one, a name without a heading row); what() says which and lists the headings.
class EnrichColumnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What an enrichment writes for each row: the card column, the field count of the heading (or
// of the first row) and the JSON member names, fixed by the first row.
struct EnrichPlan;
// Writes rows by a plan, with a cache of its own; one per thread.
class EnrichRowWriter;

// Turns a CSV text (CsvReader's rules) into its enriched form as it arrives in pieces, holding no
// more than the row being read, an output buffer and a small cache of appended texts.
//
// Each row keeps its fields as written, quoted only where RFC 4180 needs it (a quoted field that
// needs no quotes loses them), and gets the fields of the record its card field names
// (FindRecordForCard: any six-digit BIN), or eleven empty ones. The heading row gets the names of
// kEnrichColumns; a byte order mark at the start is written back before it. A row with another
// field count than the heading is kept as it is, enriched and counted. In JSON each row is an
// object {"row":{HEADING:VALUE,...},"found":BOOL,"bin":...}; a heading that repeats an earlier one
// is named HEADING_2 (_3, ...), fields beyond the headings (all of them without a heading row)
// column_N, with N the 1-based column; the byte order mark is dropped. Texts of the database are
// turned from Windows-1252 into UTF-8; the input's bytes pass unchanged into CSV, and into JSON
// as AppendJsonString writes them (U+FFFD for bytes that are no UTF-8).
//
// Throws CsvError for text that breaks the CSV rules and for a card field that is no well-formed
// UTF-8 (naming the line), EnrichColumnError at the first row; exceptions from write pass
// through. After a throw nothing more is written.
class CsvEnricher {
 public:
  // write takes each stretch of output, in order: up to about 1 MB at a time, and the rest at
  // Finish. The store and the index must outlive the enricher.
  CsvEnricher(const BinStore& store, const BrandIndex& brands, EnrichOptions options,
              std::function<void(std::string_view)> write);
  ~CsvEnricher();
  CsvEnricher(const CsvEnricher&) = delete;
  CsvEnricher& operator=(const CsvEnricher&) = delete;

  // Reads the next piece of the text.
  void Add(std::string_view bytes);
  // Ends the text: handles its last row and writes what is left.
  void Finish();

  const EnrichSummary& summary() const;

 private:
  void OnRow(const CsvRow& row);
  void FlushIfFull();

  const BinStore& store_;
  const BrandIndex& brands_;
  EnrichOptions options_;
  std::function<void(std::string_view)> write_;
  CsvReader reader_;
  std::unique_ptr<EnrichPlan> plan_;       // once the first row is read
  std::unique_ptr<EnrichRowWriter> rows_;  // with the plan
  EnrichSummary none_;
  std::string out_;
};

// CsvEnricher on `threads` threads (1 or fewer: the calling thread alone), for a whole input that
// read gives piece by piece: read(buffer, n) puts up to n bytes at buffer and returns how many, 0
// at the end (it may throw). The text is cut into stretches of whole rows by its line breaks
// outside quotes, each enriched on a thread, the output written in order. The same output and
// errors as CsvEnricher; the first error in input order ends the run, with nothing of its
// stretch or any later one written. Memory: a few stretches and their outputs per thread, each
// of some hundred KB (more only for rows as long), and a cache per thread. Returns the summary.
EnrichSummary EnrichCsv(const BinStore& store, const BrandIndex& brands,
                        const EnrichOptions& options,
                        const std::function<size_t(char*, size_t)>& read,
                        const std::function<void(std::string_view)>& write, unsigned threads);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_CSV_ENRICH_H_
