#include "data/csv_text.h"

#include <array>
#include <cstring>

namespace dravello {

CsvError::CsvError(const std::string& problem, int64_t line)
    : std::runtime_error(problem + " in line " + std::to_string(line)),
      line_(line),
      problem_(problem) {}

std::string_view CsvValue(const CsvField& field, std::string* scratch) {
  if (!field.quoted) return field.raw;
  const std::string_view inner = field.raw.substr(1, field.raw.size() - 2);
  if (inner.find('"') == std::string_view::npos) return inner;
  scratch->clear();
  for (size_t i = 0; i < inner.size(); ++i) {
    scratch->push_back(inner[i]);
    if (inner[i] == '"') ++i;  // the second of a doubled quote
  }
  return *scratch;
}

void AppendCsvField(std::string_view value, std::string* out) {
  if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(value);
    return;
  }
  out->push_back('"');
  for (const char c : value) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

namespace {

// The bytes that stop the scan of a field: in an unquoted field, and between quotes.
enum Stop : uint8_t { kGo = 0, kComma, kQuote, kBreak, kNul };
constexpr std::array<uint8_t, 256> StopTable() {
  std::array<uint8_t, 256> t{};
  t[','] = kComma;
  t['"'] = kQuote;
  t['\r'] = kBreak;
  t['\n'] = kBreak;
  t[0] = kNul;
  return t;
}
constexpr std::array<uint8_t, 256> kStops = StopTable();

constexpr std::string_view kBom = "\xEF\xBB\xBF";

inline uint8_t StopOf(const char* p) {
  return kStops[static_cast<unsigned char>(*p)];
}

// The end of the quoted field whose opening quote p is at, in a row from `line`: the byte after
// its closing quote, with *field marked quoted and special as its value is and *breaks counting
// the row's line breaks, its own added; nullptr when the bytes up to end may not hold the whole
// field (without `last`, the text goes on). Throws CsvError.
const char* ScanQuoted(const char* p, const char* end, bool last, int64_t line, int64_t* breaks,
                       CsvField* field) {
  field->quoted = true;
  const int64_t quote_line = line + *breaks;
  ++p;
  for (;;) {
    while (p < end && StopOf(p) == kGo)
      ++p;
    if (p == end) {
      if (!last) return nullptr;
      throw CsvError("A quote that is never closed opens", quote_line);
    }
    switch (StopOf(p)) {
      case kQuote:
        if (p + 1 == end && !last) return nullptr;
        if (p + 1 < end && p[1] == '"') {
          field->special = true;
          p += 2;
          continue;
        }
        break;
      case kNul:
        throw CsvError("A NUL byte", line + *breaks);
      case kBreak:
        field->special = true;
        if (*p == '\r') {
          if (p + 1 == end && !last) return nullptr;
          if (p + 1 < end && p[1] == '\n') ++p;
        }
        ++*breaks;
        ++p;
        continue;
      default:  // a comma
        field->special = true;
        ++p;
        continue;
    }
    break;
  }
  ++p;  // the closing quote
  if (p < end && StopOf(p) != kComma && StopOf(p) != kBreak) {
    if (*p == '\0') throw CsvError("A NUL byte", line + *breaks);
    throw CsvError("Text after a closing quote", line + *breaks);
  }
  return p;
}

// The end of the unquoted field that starts at p, in a row from `line` after `breaks` line breaks
// within it: its first comma, line break or end. Throws CsvError.
const char* ScanUnquoted(const char* p, const char* end, int64_t line, int64_t breaks) {
  while (p < end && StopOf(p) == kGo)
    ++p;
  if (p < end && *p == '"') throw CsvError("A quote inside an unquoted field", line + breaks);
  if (p < end && *p == '\0') throw CsvError("A NUL byte", line + breaks);
  return p;
}

}  // namespace

void CsvReader::Append(std::string_view bytes) {
  held_.append(bytes.data(), bytes.size());
}

void CsvReader::Compact() {
  if (pos_ == 0) return;
  held_.erase(0, pos_);
  pos_ = 0;
}

bool CsvReader::StartText(bool last) {
  const std::string_view start = std::string_view(held_).substr(pos_, kBom.size());
  if (start.size() < kBom.size() && !last && kBom.substr(0, start.size()) == start) return false;
  started_ = true;
  if (start == kBom) {
    had_bom_ = true;
    pos_ += kBom.size();
  }
  return true;
}

bool CsvReader::SkipBlankLines(bool last) {
  const char* const end = held_.data() + held_.size();
  for (;;) {
    const char* p = held_.data() + pos_;
    if (p == end) return false;
    if (*p == '\n') {
      ++pos_;
    } else if (*p == '\r') {
      if (p + 1 == end && !last) return false;  // an LF may follow in the next piece
      pos_ += p + 1 < end && p[1] == '\n' ? 2 : 1;
    } else {
      return true;
    }
    ++line_;
  }
}

bool CsvReader::Incomplete(const char* row_begin) const {
  if (static_cast<size_t>(held_.data() + held_.size() - row_begin) > kMaxRowBytes) {
    throw CsvError("A row longer than " + std::to_string(kMaxRowBytes >> 20) +
                       " MB (a quote never closed?) starts",
                   line_);
  }
  return false;
}

bool CsvReader::NextRow(bool last) {
  if (!started_ && !StartText(last)) return false;
  if (!SkipBlankLines(last)) return false;  // blank lines are no rows

  const char* const begin = held_.data() + pos_;
  const char* const end = held_.data() + held_.size();
  fields_.clear();
  bool written_form = true;
  int64_t breaks = 0;  // line breaks inside the row's quoted fields so far
  const char* p = begin;
  const char* row_end;
  const char* next;
  for (;;) {
    CsvField field;
    const char* const field_begin = p;
    if (p < end && *p == '"') {
      p = ScanQuoted(p, end, last, line_, &breaks, &field);
      if (p == nullptr) return Incomplete(begin);
    } else {
      p = ScanUnquoted(p, end, line_, breaks);
    }
    field.raw = std::string_view(field_begin, static_cast<size_t>(p - field_begin));
    if (field.quoted && !field.special) written_form = false;
    fields_.push_back(field);
    if (p == end) {
      if (!last) return Incomplete(begin);
      row_end = next = p;
      break;
    }
    if (*p == ',') {
      ++p;
      continue;
    }
    row_end = p;  // a CR or an LF
    if (*p == '\r') {
      if (p + 1 == end && !last) return Incomplete(begin);
      next = p + (p + 1 < end && p[1] == '\n' ? 2 : 1);
    } else {
      next = p + 1;
    }
    break;
  }
  row_.raw = std::string_view(begin, static_cast<size_t>(row_end - begin));
  row_.fields = fields_.data();
  row_.field_count = fields_.size();
  row_.line = line_;
  row_.written_form = written_form;
  pos_ = static_cast<size_t>(next - held_.data());
  line_ += breaks + 1;
  return true;
}

}  // namespace dravello
