// Comma-separated text as RFC 4180 writes it: a reader that takes the text in pieces and hands out
// its rows as views, and the quoting of a field for writing.
#ifndef DRAVELLO_DATA_CSV_TEXT_H_
#define DRAVELLO_DATA_CSV_TEXT_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dravello {

// Text that breaks the CSV rules; what() names the 1-based line ("... in line 7").
class CsvError : public std::runtime_error {
 public:
  CsvError(const std::string& problem, int64_t line);
  int64_t line() const { return line_; }
  // what() without its line: "A NUL byte".
  const std::string& problem() const { return problem_; }

 private:
  int64_t line_;
  std::string problem_;
};

// One field as the text holds it.
struct CsvField {
  std::string_view raw;  // the bytes as written, the quotes of a quoted field included
  bool quoted = false;   // raw is in double quotes
  bool special = false;  // the value holds a comma, a double quote, a CR or an LF
};

// The value of field: raw itself, or for a quoted field the text between its quotes with each
// doubled quote made one. The view lies in raw or in *scratch.
std::string_view CsvValue(const CsvField& field, std::string* scratch);

// The form of field for writing as AppendCsvField writes its value: raw itself where that is the
// form (an unquoted field, or a quoted one whose value needs the quotes), else the value without
// its needless quotes. No copy.
inline std::string_view CsvWrittenForm(const CsvField& field) {
  if (!field.quoted || field.special) return field.raw;
  return field.raw.substr(1, field.raw.size() - 2);
}

// Appends value to *out as a CSV field: as it is, or in double quotes with each quote doubled
// when it holds a comma, a double quote, a CR or an LF (RFC 4180 asks the quotes only then).
void AppendCsvField(std::string_view value, std::string* out);

// One row: its fields, and the bytes they stand in.
struct CsvRow {
  std::string_view raw;  // the row's bytes without its line break
  const CsvField* fields;
  size_t field_count;
  int64_t line;       // the 1-based line the row starts on
  bool written_form;  // every field's raw is its written form (CsvWrittenForm): raw is the
                      // row as AppendCsvField writes it
};

// Reads a CSV text that arrives in pieces, as RFC 4180 reads it: fields separated by commas; a
// field in double quotes may hold commas, CRs, LFs and doubled quotes; CR LF, LF or a lone CR ends
// a row, and the last row needs no line break. A UTF-8 byte order mark at the very start is no
// part of the first field (had_bom tells). Blank lines are no rows. Fields are not trimmed.
// Throws CsvError naming the line for a quote in an unquoted field, text after a closing quote, a
// quote never closed, a NUL byte, or a row longer than kMaxRowBytes (which is also how a quote
// never closed shows long before the end of a large text). Holds no more of the text than the row
// being read and the piece last added. Where the text breaks up into pieces makes no difference.
class CsvReader {
 public:
  static constexpr size_t kMaxRowBytes = size_t{8} << 20;

  // A reader of a text from its start. With bom_allowed false, for a stretch of a text that
  // starts after a row, a byte order mark is read as any other bytes.
  explicit CsvReader(bool bom_allowed = true) : started_(!bom_allowed) {}
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // Adds the next piece of the text and calls on_row(const CsvRow&) for every row it completes,
  // in order; the row's views last until on_row returns. Exceptions from on_row pass through.
  template <typename OnRow>
  void Add(std::string_view bytes, OnRow&& on_row) {
    Append(bytes);
    while (NextRow(false))
      on_row(row_);
    Compact();
  }
  // Ends the text: passes its last row, if it has one without a line break.
  template <typename OnRow>
  void Finish(OnRow&& on_row) {
    while (NextRow(true))
      on_row(row_);
    held_.clear();
    pos_ = 0;
  }

  // Whether the text started with a UTF-8 byte order mark (known once three bytes are read).
  bool had_bom() const { return had_bom_; }
  // The 1-based line that the next row would start on.
  int64_t line() const { return line_; }

 private:
  void Append(std::string_view bytes);
  // Reads the next whole row from pos_ into row_; false when held_ holds none (at the end,
  // with `last`, none is left). Throws CsvError.
  bool NextRow(bool last);
  // NextRow's steps. StartText steps over a byte order mark at the start of the text; false
  // while the bytes held may yet turn out to be one. SkipBlankLines steps pos_ over the line
  // breaks before a row, counting them; false when no row starts in what is held.
  bool StartText(bool last);
  bool SkipBlankLines(bool last);
  // The end of a row that the bytes held do not complete, the row from row_begin: false, for
  // NextRow to wait for the next piece, or a throw once the row is longer than kMaxRowBytes.
  bool Incomplete(const char* row_begin) const;
  // Drops the bytes before pos_.
  void Compact();

  std::string held_;
  size_t pos_ = 0;
  bool started_ = false;  // the first bytes were checked for a byte order mark
  bool had_bom_ = false;
  int64_t line_ = 1;
  std::vector<CsvField> fields_;
  CsvRow row_{};
};

}  // namespace dravello

#endif  // DRAVELLO_DATA_CSV_TEXT_H_
