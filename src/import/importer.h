// Turns a public BIN list into a database file that the loader reads without a range error.
#ifndef DRAVELLO_IMPORT_IMPORTER_H_
#define DRAVELLO_IMPORT_IMPORTER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dravello::importer {

// The layout of the input. kAuto: the one its heading line names. Each other value has its row in
// kListLayouts, in this order.
enum class InputFormat { kAuto, kBinList, kRanges };

// A layout of public BIN lists: the name that chooses it, its heading line, and which of the
// heading's columns gives each part of a record ("" where the layout has no such column).
struct ListLayout {
  InputFormat format;
  std::string_view name;
  std::string_view heading;
  // A column of the heading that older lists of the layout lack, or "".
  std::string_view optional_column;
  std::string_view bin;  // the BIN, or the first BIN of a range
  std::string_view end;  // the last BIN of a range
  std::string_view brand, bank, type1, type2;
  std::string_view alpha2, alpha3, country;
  std::string_view phone, url;
};

// The layouts the importer reads, in the order they are tried and listed.
inline constexpr ListLayout kListLayouts[] = {
    {InputFormat::kBinList, "bin-list",
     "BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName", "",
     "BIN", "", "Brand", "Issuer", "Type", "Category", "isoCode2", "isoCode3", "CountryName",
     "IssuerPhone", "IssuerUrl"},
    {InputFormat::kRanges, "ranges",
     "iin_start,iin_end,number_length,number_luhn,scheme,brand,type,prepaid,country,bank_name,"
     "bank_logo,bank_url,bank_phone,bank_city",
     "number_luhn", "iin_start", "iin_end", "scheme", "bank_name", "type", "brand", "country", "",
     "", "bank_phone", "bank_url"},
};

// The row of kListLayouts of a format other than kAuto.
constexpr const ListLayout& LayoutOf(InputFormat format) {
  return kListLayouts[static_cast<size_t>(format) - 1];
}

// The headings of the layouts, as a list's first line gives them.
inline constexpr std::string_view kBinListHeading = LayoutOf(InputFormat::kBinList).heading;
inline constexpr std::string_view kRangesHeading = LayoutOf(InputFormat::kRanges).heading;

// Why a row gave no record.
enum class RowOutcome {
  kSkippedNoSixDigits,       // its BIN, range start or range end does not start with six digits
  kSkippedZeroBin,           // its only BIN is 000000
  kSkippedColumnCount,       // it has more or fewer columns than the heading
  kSkippedEndBelowStart,     // a range whose end lies below its start
  kMergedIntoSixDigitEntry,  // each of its BINs has an exact six-digit entry elsewhere
  kMergedIntoEarlierRow,     // each of its BINs went to another row, one at least to an earlier
  kOutcomeCount
};

// What an import read and wrote.
struct ImportSummary {
  int64_t rows_read = 0;        // rows after the heading
  int64_t records_written = 0;  // one per BIN
  std::array<int64_t, static_cast<size_t>(RowOutcome::kOutcomeCount)> rows{};  // by RowOutcome
  int64_t unknown_countries = 0;       // rows kept whose country code the built-in list lacks
  int64_t records8 = 0;                // eight-digit keys of the list, one record each
  int64_t rows_longer_than_eight = 0;  // rows whose BIN or range end has 9 or more digits
  std::string table_path;  // the eight-digit table written beside the database, or empty

  int64_t& operator[](RowOutcome outcome) { return rows[static_cast<size_t>(outcome)]; }
  int64_t operator[](RowOutcome outcome) const { return rows[static_cast<size_t>(outcome)]; }
};

// Reads a UTF-8 comma CSV list of a layout of kListLayouts (also without its optional column)
// that arrives in pieces, and writes one record line per six-digit BIN, ascending:
// BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;URL, CR LF, Windows-1252.
// Brand, bank and types are upper-cased; the country's name and codes come from the built-in
// list by alpha-2, the list's own only for a code it lacks. An exact six-digit entry wins a BIN
// over a longer number or a range; otherwise the first row wins. With a format other than kAuto,
// a first line that is not that layout's heading but starts with six digits is a row.
// Time grows with the rows and the BINs, not with the rows times the BINs of each; memory with the
// records it keeps, not with the input. Not thread-safe.
class ListImporter {
 public:
  explicit ListImporter(InputFormat format);
  ~ListImporter();
  ListImporter(const ListImporter&) = delete;
  ListImporter& operator=(const ListImporter&) = delete;

  // Reads the next piece of the input. Throws ImportError for input that is not CSV, has
  // another heading or holds a NUL byte; std::bad_alloc.
  void Add(std::string_view bytes);
  // Ends the input and hands the database to write in pieces, in order; write returns false to
  // stop (its output failed). Returns the summary. Throws ImportError, with nothing written, for
  // input that is empty or not CSV at its end.
  ImportSummary Finish(const std::function<bool(std::string_view)>& write);

  // After Finish: whether the list gave eight-digit keys (an entry of eight or more digits, or
  // the prefixes a range with eight-digit ends covers in part), and the eight-digit table of
  // them to write in pieces: one record line per key, ascending, the key in the place of the BIN.
  // An exact entry wins a key over a range; otherwise the first row wins. FinishTable returns
  // false when write did.
  bool HasEightDigitKeys() const;
  bool FinishTable(const std::function<bool(std::string_view)>& write);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The outcome of ImportFile.
struct ImportResult {
  bool ok = false;
  ImportSummary summary;  // when ok
  std::string error;      // when not ok: the message for the user, naming the file
};

// Imports the list in the file input_path ("-": standard input) into the database file
// output_path ("-": standard output), read and written in pieces. The output goes through
// FileWriter: a file is replaced only when complete, and a failure at any step leaves it as it
// was. The output is opened before the input is read, so that a target that cannot be written is
// named at once; an empty output name is refused before anything is done. A list with
// eight-digit keys also gets its eight-digit table beside a database file (EightDigitTablePath),
// complete before the database is replaced; a table already there is replaced, emptied for a list
// without such keys. Standard output gets no table. The messages:
// "Cannot open file "IN". <reason>", "Cannot import "IN". <what>", "NUL byte in line N of "IN"",
// "Cannot create file "OUT". <reason>", "Cannot write to file "OUT". <reason>", with standard
// input and standard output named so.
ImportResult ImportFile(const std::string& input_path, InputFormat format,
                        const std::string& output_path);

// The summary as lines for the user, each ending with a line feed.
std::string SummaryText(const ImportSummary& summary);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_IMPORTER_H_
