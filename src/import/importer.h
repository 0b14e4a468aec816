// Turns a public BIN list into a database file that the loader reads without a range error.
#ifndef DRAVELLO_IMPORT_IMPORTER_H_
#define DRAVELLO_IMPORT_IMPORTER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace dravello::importer {

// The layout of the input. kAuto: the one its heading line names.
enum class InputFormat { kAuto, kBinList, kRanges };

// The headings of the layouts, as a list's first line gives them.
inline constexpr std::string_view kBinListHeading =
    "BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName";
inline constexpr std::string_view kRangesHeading =
    "iin_start,iin_end,number_length,number_luhn,scheme,brand,type,prepaid,country,bank_name,"
    "bank_logo,bank_url,bank_phone,bank_city";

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
  int64_t unknown_countries = 0;  // rows kept whose country code the built-in list lacks

  int64_t& operator[](RowOutcome outcome) { return rows[static_cast<size_t>(outcome)]; }
  int64_t operator[](RowOutcome outcome) const { return rows[static_cast<size_t>(outcome)]; }
};

// Reads input, a UTF-8 comma CSV list of the bin-list or ranges layout (the latter also without
// number_luhn), and appends to *database one record line per six-digit BIN, ascending:
// BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;ALPHA2;ALPHA3;NUMERIC;PHONE;URL, CR LF, Windows-1252. Brand,
// bank and types are upper-cased; the country's name and codes come from the built-in list by
// alpha-2, the list's own only for a code it lacks. An exact six-digit entry wins a BIN over a
// longer number or a range; otherwise the first row wins. With a format other than kAuto, a
// first line that is not that layout's heading but starts with six digits is a row.
// Throws ImportError (nothing appended) for input that is not CSV, is empty, or has another
// heading; std::bad_alloc.
ImportSummary ImportBinList(std::string_view input, InputFormat format, std::string* database);

// The summary as lines for the user, each ending with a line feed.
std::string SummaryText(const ImportSummary& summary);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_IMPORTER_H_
