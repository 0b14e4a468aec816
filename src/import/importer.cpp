#include "import/importer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/file_streams.h"
#include "base/file_writer.h"
#include "data/bin_record.h"
#include "data/eight_digit_table.h"
#include "import/bin_entry.h"
#include "import/country_codes.h"
#include "import/csv_rows.h"
#include "import/eight_digit_keys.h"
#include "import/field_text.h"
#include "import/import_error.h"
#include "import/input_file.h"
#include "import/list_columns.h"

namespace dravello::importer {
namespace {

constexpr int32_t kSlotCount = kBinSpaceSize;  // BINs 000000 to 999999
constexpr uint32_t kNoRow = 0;                 // rows_[0] stands for no row
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bytes of the database handed to the writer at a time.
constexpr size_t kOutputPiece = size_t{1} << 20;
// How far a first row with a NUL byte is read to see whether it is a heading.
constexpr size_t kFirstRowAfterNul = size_t{64} << 10;

// An array of zeros from calloc: its pages cost nothing until they are written, so an import
// that gives few BINs touches little of the tables by BIN.
struct FreeMemory {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using ZeroedPtr = std::unique_ptr<T[], FreeMemory>;

template <typename T>
ZeroedPtr<T> ZeroedArray(size_t count) {
  T* p = static_cast<T*>(std::calloc(count, sizeof(T)));
  if (p == nullptr) throw std::bad_alloc();
  return ZeroedPtr<T>(p);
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

}  // namespace

// Each BIN is given to a row once, or twice when an exact six-digit entry takes it from a longer
// number or a range: a row whose BINs are all taken already costs its reading and no more (a
// next-free-BIN structure skips taken stretches at once), and only rows that gave a BIN keep
// their text. Which rows lost all their BINs to exact entries, and which to earlier rows, is
// settled at the end, once the owners are final.
class ListImporter::Impl {
 public:
  explicit Impl(InputFormat format)
      : format_(format),
        reader_([this](const CsvRow& row) { TakeAnyRow(row); }),
        owner_(ZeroedArray<uint32_t>(kSlotCount)),
        next_free_(ZeroedArray<int32_t>(kSlotCount + 1)) {
    rows_.push_back({0, 0, 0, 1, 0, false});  // no row; counted as giving a BIN, so never lost
  }

  void Add(std::string_view bytes) {
    if (!start_seen_) {
      // A byte order mark may arrive in pieces.
      const size_t take = std::min(bytes.size(), kByteOrderMark.size() - start_.size());
      start_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (start_.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(start_)) return;
      EndStart();
    }
    Feed(bytes);
  }

  ImportSummary Finish(const std::function<bool(std::string_view)>& write) {
    if (!start_seen_) EndStart();
    reader_.Finish();
    if (nul_line_ != 0) throw ImportError::NulByte(nul_line_);
    if (columns_ == nullptr) throw ImportError("Empty input: expected " + Expected(format_));
    CountMergedRows();
    summary_.rows_longer_than_eight = eight_keys_.rows_longer_than_eight();

    std::string piece;
    piece.reserve(kOutputPiece + 4096);
    for (int32_t bin = lowest_; bin <= highest_; ++bin) {
      if (owner_[bin] == kNoRow) continue;
      const Row& row = rows_[owner_[bin]];
      char digits[7];
      for (int i = 5, v = bin; i >= 0; --i, v /= 10)
        digits[i] = static_cast<char>('0' + v % 10);
      digits[6] = ';';
      piece.append(digits, 7);
      piece.append(tails_, row.tail_begin, row.tail_size);
      piece.append("\r\n", 2);
      ++summary_.records_written;
      if (piece.size() >= kOutputPiece) {
        if (!write(piece)) return summary_;
        piece.clear();
      }
    }
    if (!piece.empty()) write(piece);
    summary_.records8 = eight_keys_.count();
    return summary_;
  }

  bool HasEightDigitKeys() const { return !eight_keys_.empty(); }

  bool FinishTable(const std::function<bool(std::string_view)>& write) {
    return eight_keys_.Write(write);
  }

 private:
  // A row that gave a BIN when it was read.
  struct Row {
    uint64_t tail_begin;  // the record's columns after the BIN, in tails_
    int32_t first;        // its BINs
    int32_t last;
    uint32_t wins;  // the BINs it gives now
    uint16_t tail_size;
    bool exact;
  };

  void EndStart() {
    start_seen_ = true;
    const std::string start = std::move(start_);
    if (start != kByteOrderMark) Feed(start);
  }

  // A NUL byte is bad input. One in the first row waits until that row is read, so that a
  // first line that is no heading (a compressed file, say) is named as such.
  void Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      if (nul_line_ != 0) {
        const std::string_view piece = bytes.substr(0, kFirstRowAfterNul - after_nul_);
        reader_.Add(piece);
        after_nul_ += piece.size();
        bytes.remove_prefix(piece.size());
        if (after_nul_ == kFirstRowAfterNul) throw ImportError::NulByte(nul_line_);
        continue;
      }
      const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
      if (nul == nullptr) return reader_.Add(bytes);
      // The rows before it are read first, so that an earlier fault of the text is named.
      const size_t before = static_cast<size_t>(static_cast<const char*>(nul) - bytes.data());
      reader_.Add(bytes.substr(0, before));
      bytes.remove_prefix(before);
      if (columns_ != nullptr) throw ImportError::NulByte(reader_.line());
      nul_line_ = reader_.line();
    }
  }

  void TakeAnyRow(const CsvRow& row) {
    if (columns_ != nullptr) return TakeRow(row);
    TakeFirstRow(row);
    if (nul_line_ != 0) throw ImportError::NulByte(nul_line_);
  }

  // Takes the input's first row: the heading, or with a given format possibly a row.
  void TakeFirstRow(const CsvRow& row) {
    const std::vector<Columns>& all = AllColumns();
    for (const Columns& columns : all) {
      if (format_ != InputFormat::kAuto && columns.layout->format != format_) continue;
      if (IsHeading(row, columns)) {
        columns_ = &columns;
        return;
      }
    }
    BinSpan span;
    if (format_ != InputFormat::kAuto && !row.empty() &&
        ReadBinEntry(row[0], "", &span) != EntryProblem::kNoSixDigits) {
      // The layout's full heading, unless the row has the count of the one without its
      // optional column.
      for (const Columns& columns : all) {
        if (columns.layout->format != format_) continue;
        if (columns_ == nullptr || columns.names.size() == row.size()) columns_ = &columns;
      }
      return TakeRow(row);
    }
    throw ImportError("Unknown heading: expected " + Expected(format_));
  }

  void TakeRow(const CsvRow& row) {
    ++summary_.rows_read;
    const Columns& c = *columns_;
    if (row.size() != c.names.size()) {
      ++summary_[RowOutcome::kSkippedColumnCount];
      return;
    }
    BinSpan span;
    const EntryProblem problem =
        ReadBinEntry(row[c.bin], c.end == kNoColumn ? std::string_view() : row[c.end], &span);
    if (problem != EntryProblem::kNone) {
      ++summary_[SkipOutcome(problem)];
      return;
    }
    // Every row that gives BINs by its entry has its country looked up, whether it keeps any
    // BIN or not.
    code_ = Clean(row[c.alpha2], true);
    const TypeIsoRecord* country = FindCountryByAlpha2(code_);
    if (country == nullptr && !code_.empty()) ++summary_.unknown_countries;

    TakeEightDigitKeys(row, country);

    if (span.exact) {
      const uint32_t owner = owner_[span.first];
      if (owner != kNoRow && rows_[owner].exact) {
        ++summary_[RowOutcome::kMergedIntoEarlierRow];
        return;
      }
      const uint32_t index = AddRow(row, span, country);
      owner_[span.first] = index;
      rows_[index].wins = 1;
      if (owner == kNoRow) {
        Take(span.first);
      } else if (--rows_[owner].wins == 0) {
        dead_bytes_ += rows_[owner].tail_size;
        MaybeCompact();
      }
      return;
    }
    int32_t bin = FreeFrom(span.first);
    if (bin > span.last) {
      // Every BIN it covers is taken; whose they are in the end decides how it is counted.
      if (span.first == span.last) {
        if (single_lost_ == nullptr) single_lost_ = ZeroedArray<uint32_t>(kSlotCount);
        ++single_lost_[span.first];
      } else {
        lost_spans_.emplace_back(span.first, span.last);
      }
      return;
    }
    const uint32_t index = AddRow(row, span, country);
    uint32_t wins = 0;
    for (; bin <= span.last; bin = FreeFrom(bin + 1)) {
      owner_[bin] = index;
      Take(bin);
      ++wins;
    }
    rows_[index].wins = wins;
  }

  // The first BIN from bin on that no row gives; kSlotCount when there is none.
  int32_t FreeFrom(int32_t bin) {
    int32_t root = bin;
    while (next_free_[root] != 0)
      root = next_free_[root];
    while (bin != root) {
      const int32_t next = next_free_[bin];
      next_free_[bin] = root;
      bin = next;
    }
    return root;
  }

  // Marks bin as given: the search for a free BIN goes on after it.
  void Take(int32_t bin) {
    next_free_[bin] = bin + 1;
    lowest_ = std::min(lowest_, bin);
    highest_ = std::max(highest_, bin);
  }

  // Appends the record's columns after its BIN to *out_, without a separator at the end.
  void AppendRecordTail(const CsvRow& row, const TypeIsoRecord* country) {
    const Columns& c = *columns_;
    AppendUpper(row[c.brand]);
    AppendUpper(row[c.bank]);
    AppendUpper(row[c.type1]);
    AppendUpper(row[c.type2]);
    AppendCountry(row, country);
    Append(row[c.phone], false);
    Append(row[c.url], false);
    out_->pop_back();  // the separator after the last column
  }

  // The eight-digit keys the row gives, with its record text when it wins one.
  void TakeEightDigitKeys(const CsvRow& row, const TypeIsoRecord* country) {
    const Columns& c = *columns_;
    if (!eight_keys_.Take(row[c.bin], c.end == kNoColumn ? std::string_view() : row[c.end])) return;
    out_ = eight_keys_.Texts();
    AppendRecordTail(row, country);
    out_ = &tails_;
    eight_keys_.EndText();
  }

  // Keeps the row's record text; returns its index in rows_.
  uint32_t AddRow(const CsvRow& row, const BinSpan& span, const TypeIsoRecord* country) {
    const uint64_t tail_begin = tails_.size();
    AppendRecordTail(row, country);
    rows_.push_back({tail_begin, span.first, span.last, 0,
                     static_cast<uint16_t>(tails_.size() - tail_begin), span.exact});
    return static_cast<uint32_t>(rows_.size() - 1);
  }

  // Cleans field into field_, upper-cased if asked.
  const std::string& Clean(std::string_view field, bool upper) {
    text_.Convert(field, &field_);
    if (upper) UpperWindows1252InPlace(&field_);
    return field_;
  }
  void Append(std::string_view field, bool upper) {
    *out_ += Clean(field, upper);
    out_->push_back(';');
  }
  void AppendUpper(std::string_view field) { Append(field, true); }

  // COUNTRY;ALPHA2;ALPHA3;NUMERIC; from the built-in list, or the row's own when it lacks the
  // code (code_).
  void AppendCountry(const CsvRow& row, const TypeIsoRecord* country) {
    const Columns& c = *columns_;
    if (country != nullptr) {
      for (std::string_view text :
           {country->CountryName, country->Alpha2, country->Alpha3, country->NumericCode}) {
        *out_ += text;
        (*out_).push_back(';');
      }
      return;
    }
    if (c.country != kNoColumn) {
      AppendUpper(row[c.country]);
    } else {
      (*out_).push_back(';');
    }
    *out_ += code_;
    (*out_).push_back(';');
    if (c.alpha3 != kNoColumn) {
      AppendUpper(row[c.alpha3]);
    } else {
      (*out_).push_back(';');
    }
    (*out_).push_back(';');  // no numeric code
  }

  // Drops the texts of rows that give no BIN any more, once they are more than half the kept
  // text: the live texts move down in place, in order.
  void MaybeCompact() {
    if (dead_bytes_ < (size_t{16} << 20) || dead_bytes_ * 2 < tails_.size()) return;
    uint64_t to = 0;
    for (Row& row : rows_) {
      if (row.wins == 0) {
        row.tail_size = 0;
        row.tail_begin = to;
        continue;
      }
      if (row.tail_begin != to)
        std::memmove(tails_.data() + to, tails_.data() + row.tail_begin, row.tail_size);
      row.tail_begin = to;
      to += row.tail_size;
    }
    tails_.resize(to);
    tails_.shrink_to_fit();
    dead_bytes_ = 0;
  }

  // Counts the rows that gave no BIN in the end: merged into six-digit entries when every BIN
  // they cover went to an exact entry, else into earlier rows.
  void CountMergedRows() {
    // inexact_before[b]: the BINs below b that a longer number or a range gives. The free-BIN
    // structure's room serves, as it is no longer needed.
    int32_t* const inexact_before = next_free_.get();
    int32_t count = 0;
    for (int32_t bin = lowest_; bin <= highest_ + 1 && bin <= kSlotCount; ++bin) {
      inexact_before[bin] = count;
      if (bin < kSlotCount && owner_[bin] != kNoRow && !rows_[owner_[bin]].exact) ++count;
    }
    auto all_exact = [&](int32_t first, int32_t last) {
      return inexact_before[last + 1] == inexact_before[first];
    };
    auto count_lost = [&](int64_t rows, bool to_exact) {
      summary_[to_exact ? RowOutcome::kMergedIntoSixDigitEntry
                        : RowOutcome::kMergedIntoEarlierRow] += rows;
    };
    for (const Row& row : rows_) {
      if (row.wins == 0) count_lost(1, !row.exact && all_exact(row.first, row.last));
    }
    for (const auto& [first, last] : lost_spans_)
      count_lost(1, all_exact(first, last));
    for (int32_t bin = lowest_; bin <= highest_ && single_lost_ != nullptr; ++bin) {
      if (single_lost_[bin] != 0) count_lost(single_lost_[bin], all_exact(bin, bin));
    }
  }

  const InputFormat format_;
  CsvReader reader_;
  std::string start_;  // the first bytes, until it is clear whether they are a byte order mark
  EightDigitKeys eight_keys_;
  std::string* out_ = &tails_;  // where Append writes
  bool start_seen_ = false;
  int64_t nul_line_ = 0;  // the line of a NUL byte in the first row, while that row is read
  size_t after_nul_ = 0;  // the bytes read since
  const Columns* columns_ = nullptr;  // the layout, once the first row has named it
  FieldText text_;
  std::string field_;
  std::string code_;
  std::string tails_;
  uint64_t dead_bytes_ = 0;  // of tails_, of rows that give no BIN any more
  std::vector<Row> rows_;
  ZeroedPtr<uint32_t> owner_;  // by BIN: the index in rows_ of the row that gives it
  // By BIN: 0 while no row gives it, else a BIN above it from which the search for a free one
  // goes on (kSlotCount, which no row gives, ends every search).
  ZeroedPtr<int32_t> next_free_;
  int32_t lowest_ = kSlotCount;  // the lowest and highest BIN a row gives
  int32_t highest_ = -1;
  // Rows that found all their BINs taken: one-BIN rows counted by BIN, the others by range.
  std::vector<std::pair<int32_t, int32_t>> lost_spans_;
  ZeroedPtr<uint32_t> single_lost_;  // nullptr until the first
  ImportSummary summary_;
};

ListImporter::ListImporter(InputFormat format) : impl_(std::make_unique<Impl>(format)) {}

ListImporter::~ListImporter() = default;

void ListImporter::Add(std::string_view bytes) {
  impl_->Add(bytes);
}

ImportSummary ListImporter::Finish(const std::function<bool(std::string_view)>& write) {
  return impl_->Finish(write);
}

bool ListImporter::HasEightDigitKeys() const {
  return impl_->HasEightDigitKeys();
}

bool ListImporter::FinishTable(const std::function<bool(std::string_view)>& write) {
  return impl_->FinishTable(write);
}

namespace {

ImportResult Failed(std::string message) {
  ImportResult result;
  result.error = std::move(message);
  return result;
}

// The table beside the database at output_path, when the list has eight-digit keys; one left from
// an earlier import would no longer match the database, so it is emptied. Sets
// summary->table_path when a table is written. Returns the message of a failure, else "". Called
// before the database is replaced, so that a failure leaves both as they were.
std::string WriteTableBeside(ListImporter& importer, const std::string& output_path,
                             ImportSummary* summary) {
  if (!importer.HasEightDigitKeys() && !EightDigitTableExists(output_path)) return "";
  const std::string table_path = EightDigitTablePath(output_path);
  FileWriter table;
  if (!table.Open(table_path)) return FileCreateError(table_path, table.reason()).what();
  importer.FinishTable([&](std::string_view bytes) { return table.Append(bytes); });
  if (!table.Commit()) return FileWriteErrorText(table_path, table.reason());
  summary->table_path = table_path;
  return "";
}

}  // namespace

ImportResult ImportFile(const std::string& input_path, InputFormat format,
                        const std::string& output_path) {
  const bool to_stdout = output_path == "-";
  FileWriter file;
  if (!to_stdout && !file.Open(output_path)) {
    return Failed(FileCreateError(output_path, file.reason()).what());
  }
  InputFile input(input_path);
  if (input.failed()) return Failed(input.ErrorText());

  ListImporter importer(format);
  ImportSummary summary;
  int stdout_error = 0;
  bool database_failed = false;  // a write of the database failed: no table is written
  try {
    std::string piece;
    while (input.Read(&piece))
      importer.Add(piece);
    if (input.failed()) return Failed(input.ErrorText());
    summary = importer.Finish([&](std::string_view bytes) {
      if (!to_stdout) {
        if (file.Append(bytes)) return true;
        database_failed = true;
        return false;
      }
      if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
      stdout_error = errno != 0 ? errno : EIO;
      return false;
    });
  } catch (const ImportError& e) {
    return Failed(ImportErrorText(e, input.Name()));
  }
  if (to_stdout) {
    if (stdout_error == 0 && std::fflush(stdout) != 0) stdout_error = errno != 0 ? errno : EIO;
    if (stdout_error != 0) {
      return Failed(std::string("Cannot write to standard output. ") +
                    dravello::ErrorText(stdout_error));
    }
  } else {
    if (database_failed) {
      file.Commit();  // fails, as a write did, and gives the reason
      return Failed(FileWriteErrorText(output_path, file.reason()));
    }
    const std::string table_error = WriteTableBeside(importer, output_path, &summary);
    if (!table_error.empty()) return Failed(table_error);
    if (!file.Commit()) {
      return Failed(FileWriteErrorText(output_path, file.reason()));
    }
  }
  ImportResult result;
  result.ok = true;
  result.summary = summary;
  return result;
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
  // The eight-digit table's lines only for a list that has such keys.
  if (summary.records8 != 0 || summary.rows_longer_than_eight != 0) {
    if (summary.table_path.empty()) {
      text += "eight-digit records not written (no table beside standard output): " +
              std::to_string(summary.records8) + '\n';
    } else {
      text += "eight-digit records written to \"" + summary.table_path +
              "\": " + std::to_string(summary.records8) + '\n';
    }
    text += "rows with keys of 9 to 11 digits, read by their first eight: " +
            std::to_string(summary.rows_longer_than_eight) + '\n';
  }
  return text;
}

}  // namespace dravello::importer
