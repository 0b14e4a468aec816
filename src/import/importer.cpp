#include "import/importer.h"

#include <vector>

#include "data/text.h"
#include "import/bin_entry.h"
#include "import/country_codes.h"
#include "import/csv_rows.h"
#include "import/field_text.h"
#include "import/import_error.h"

namespace dravello::importer {
namespace {

constexpr int kNone = -1;
constexpr int32_t kSlotCount = 1000000;  // BINs 000000 to 999999

// Where a layout keeps what a record needs; kNone for what it lacks.
struct Layout {
  std::string_view heading;
  int bin, end, brand, bank, type1, type2, alpha2, alpha3, country, phone, url;
};

// The older ranges layout, without number_luhn.
constexpr std::string_view kOldRangesHeading =
    "iin_start,iin_end,number_length,scheme,brand,type,prepaid,country,bank_name,bank_logo,"
    "bank_url,bank_phone,bank_city";

constexpr Layout kBinList{kBinListHeading, 0, kNone, 1, 4, 2, 3, 7, 8, 9, 5, 6};
constexpr Layout kRanges{kRangesHeading, 0, 1, 4, 9, 6, 5, 8, kNone, kNone, 12, 11};
constexpr Layout kRangesOld{kOldRangesHeading, 0, 1, 3, 8, 5, 4, 7, kNone, kNone, 11, 10};

std::vector<std::string_view> SplitHeading(std::string_view heading) {
  std::vector<std::string_view> names;
  size_t begin = 0;
  for (;;) {
    const size_t comma = heading.find(',', begin);
    names.push_back(heading.substr(begin, comma - begin));
    if (comma == std::string_view::npos) return names;
    begin = comma + 1;
  }
}

// The row is the layout's heading: its column names, letter case and blanks around them aside.
bool IsHeading(const CsvRow& row, const Layout& layout) {
  const std::vector<std::string_view> names = SplitHeading(layout.heading);
  if (row.size() != names.size()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!SameTextIgnoringCase(TrimControl(row[i]), names[i])) return false;
  }
  return true;
}

size_t ColumnCount(const Layout& layout) {
  return SplitHeading(layout.heading).size();
}

// What the input's first line should have been, for the messages.
std::string Expected(InputFormat format) {
  const std::string bin_list = "\"" + std::string(kBinListHeading) + "\" (bin-list)";
  const std::string ranges =
      "\"" + std::string(kRangesHeading) + "\" (ranges; number_luhn may be missing)";
  switch (format) {
    case InputFormat::kBinList:
      return "the heading " + bin_list + " or a row";
    case InputFormat::kRanges:
      return "the heading " + ranges + " or a row";
    case InputFormat::kAuto:
      break;
  }
  return "the heading " + bin_list + " or " + ranges;
}

RowOutcome SkipOutcome(EntryProblem problem) {
  switch (problem) {
    case EntryProblem::kZeroBin:
      return RowOutcome::kSkippedZeroBin;
    case EntryProblem::kEndBelowStart:
      return RowOutcome::kSkippedEndBelowStart;
    case EntryProblem::kNoSixDigits:
    case EntryProblem::kNone:
      break;
  }
  return RowOutcome::kSkippedNoSixDigits;
}

class Importer {
 public:
  explicit Importer(InputFormat format) : format_(format), owner_(kSlotCount, kNone) {}

  // Takes the input's first row: the heading, or with a given format possibly a row.
  void TakeFirstRow(const CsvRow& row) {
    if (format_ == InputFormat::kAuto || format_ == InputFormat::kBinList) {
      if (IsHeading(row, kBinList)) return SetLayout(kBinList);
    }
    if (format_ == InputFormat::kAuto || format_ == InputFormat::kRanges) {
      if (IsHeading(row, kRanges)) return SetLayout(kRanges);
      if (IsHeading(row, kRangesOld)) return SetLayout(kRangesOld);
    }
    BinSpan span;
    if (format_ != InputFormat::kAuto && !row.empty() &&
        ReadBinEntry(row[0], "", &span) != EntryProblem::kNoSixDigits) {
      if (format_ == InputFormat::kBinList) {
        SetLayout(kBinList);
      } else {
        SetLayout(row.size() == ColumnCount(kRangesOld) ? kRangesOld : kRanges);
      }
      return TakeRow(row);
    }
    throw ImportError("Unknown heading: expected " + Expected(format_));
  }

  void TakeRow(const CsvRow& row) {
    ++summary_.rows_read;
    if (row.size() != columns_) {
      ++summary_[RowOutcome::kSkippedColumnCount];
      return;
    }
    const Layout& l = *layout_;
    BinSpan span;
    const EntryProblem problem =
        ReadBinEntry(row[l.bin], l.end == kNone ? std::string_view() : row[l.end], &span);
    if (problem != EntryProblem::kNone) {
      ++summary_[SkipOutcome(problem)];
      return;
    }

    const size_t tail_begin = tails_.size();
    AppendUpper(row[l.brand]);
    AppendUpper(row[l.bank]);
    AppendUpper(row[l.type1]);
    AppendUpper(row[l.type2]);
    AppendCountry(row);
    Append(row[l.phone], false);
    Append(row[l.url], false);
    tails_.pop_back();  // the separator after the last column

    const auto index = static_cast<int32_t>(rows_.size());
    rows_.push_back({tail_begin, tails_.size() - tail_begin, span});
    for (int32_t bin = span.first; bin <= span.last; ++bin) {
      int32_t& owner = owner_[bin];
      if (owner == kNone || (span.exact && !rows_[owner].span.exact)) owner = index;
    }
  }

  // Appends the records, then counts the rows that gave none.
  ImportSummary Finish(std::string* database) {
    if (layout_ == nullptr) throw ImportError("Empty input: expected " + Expected(format_));
    std::vector<uint32_t> wins(rows_.size(), 0);
    size_t bytes = 0;
    for (int32_t bin = 0; bin < kSlotCount; ++bin) {
      if (owner_[bin] == kNone) continue;
      ++wins[owner_[bin]];
      bytes += rows_[owner_[bin]].tail_size + 9;
    }
    database->reserve(database->size() + bytes);
    for (int32_t bin = 0; bin < kSlotCount; ++bin) {
      if (owner_[bin] == kNone) continue;
      const Row& row = rows_[owner_[bin]];
      char digits[7];
      for (int i = 5, v = bin; i >= 0; --i, v /= 10)
        digits[i] = static_cast<char>('0' + v % 10);
      digits[6] = ';';
      database->append(digits, 7);
      database->append(tails_, row.tail_begin, row.tail_size);
      database->append("\r\n", 2);
      ++summary_.records_written;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (wins[i] == 0) ++summary_[MergedOutcome(rows_[i])];
    }
    return summary_;
  }

 private:
  struct Row {
    size_t tail_begin;  // the record's columns after the BIN, in tails_
    size_t tail_size;
    BinSpan span;
  };

  void SetLayout(const Layout& layout) {
    layout_ = &layout;
    columns_ = ColumnCount(layout);
  }

  // Cleans field into field_, upper-cased if asked.
  const std::string& Clean(std::string_view field, bool upper) {
    text_.Convert(field, &field_);
    if (upper) UpperWindows1252InPlace(&field_);
    return field_;
  }
  void Append(std::string_view field, bool upper) {
    tails_ += Clean(field, upper);
    tails_.push_back(';');
  }
  void AppendUpper(std::string_view field) { Append(field, true); }

  // COUNTRY;ALPHA2;ALPHA3;NUMERIC; from the built-in list, or the row's own when it lacks the code.
  void AppendCountry(const CsvRow& row) {
    const Layout& l = *layout_;
    const std::string code = Clean(row[l.alpha2], true);
    if (const TypeIsoRecord* country = FindCountryByAlpha2(code)) {
      for (std::string_view text :
           {country->CountryName, country->Alpha2, country->Alpha3, country->NumericCode}) {
        tails_ += text;
        tails_.push_back(';');
      }
      return;
    }
    if (!code.empty()) ++summary_.unknown_countries;
    if (l.country != kNone) {
      AppendUpper(row[l.country]);
    } else {
      tails_.push_back(';');
    }
    tails_ += code;
    tails_.push_back(';');
    if (l.alpha3 != kNone) {
      AppendUpper(row[l.alpha3]);
    } else {
      tails_.push_back(';');
    }
    tails_.push_back(';');  // no numeric code
  }

  // Why a row that won no BIN lost them all.
  RowOutcome MergedOutcome(const Row& row) const {
    if (!row.span.exact) {
      bool all_exact = true;
      for (int32_t bin = row.span.first; bin <= row.span.last && all_exact; ++bin)
        all_exact = rows_[owner_[bin]].span.exact;
      if (all_exact) return RowOutcome::kMergedIntoSixDigitEntry;
    }
    return RowOutcome::kMergedIntoEarlierRow;
  }

  const InputFormat format_;
  const Layout* layout_ = nullptr;
  size_t columns_ = 0;
  FieldText text_;
  std::string field_;
  std::string tails_;
  std::vector<Row> rows_;
  std::vector<int32_t> owner_;  // by BIN: the index in rows_ of the row that gives it
  ImportSummary summary_;
};

}  // namespace

ImportSummary ImportBinList(std::string_view input, InputFormat format, std::string* database) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (input.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    input.remove_prefix(kByteOrderMark.size());
  }
  Importer importer(format);
  bool first = true;
  ForEachCsvRow(input, [&](const CsvRow& row) {
    if (first) {
      first = false;
      importer.TakeFirstRow(row);
    } else {
      importer.TakeRow(row);
    }
  });
  return importer.Finish(database);
}

std::string SummaryText(const ImportSummary& summary) {
  struct Line {
    std::string_view label;
    int64_t value;
  };
  const Line lines[] = {
      {"rows read", summary.rows_read},
      {"records written", summary.records_written},
      {"rows skipped, no BIN of six digits", summary[RowOutcome::kSkippedNoSixDigits]},
      {"rows skipped, BIN 000000", summary[RowOutcome::kSkippedZeroBin]},
      {"rows skipped, wrong number of columns", summary[RowOutcome::kSkippedColumnCount]},
      {"rows skipped, range end below its start", summary[RowOutcome::kSkippedEndBelowStart]},
      {"rows merged, BINs given by six-digit entries",
       summary[RowOutcome::kMergedIntoSixDigitEntry]},
      {"rows merged, BINs given by earlier rows", summary[RowOutcome::kMergedIntoEarlierRow]},
      {"rows with a country code not in the country list", summary.unknown_countries},
  };
  std::string text;
  for (const Line& line : lines) {
    text += line.label;
    text += ": ";
    text += std::to_string(line.value);
    text += '\n';
  }
  return text;
}

}  // namespace dravello::importer
