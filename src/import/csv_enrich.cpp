#include "import/csv_enrich.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "data/card_key.h"
#include "data/json_text.h"
#include "import/windows1252.h"

namespace dravello::importer {

std::array<std::string_view, 11> ResultFields(const BinRecord& record, const BrandGroup& group) {
  auto own_or = [](const std::string& group_text, std::string_view record_text) {
    return group_text.empty() ? record_text : std::string_view(group_text);
  };
  return {record.Bin(),
          group.Brand,
          own_or(group.Column3, record.Column3()),
          own_or(group.Type1, record.Type1()),
          own_or(group.Type2, record.Type2()),
          record.Country(),
          record.Column7(),
          record.Column8(),
          record.Column9(),
          record.Column10(),
          record.Column11()};
}

namespace {

// Appends the fields of kEnrichColumns from `from` on, each after a comma, as CSV fields in
// UTF-8.
void AppendCsvMembers(const std::array<std::string_view, 11>& fields, size_t from,
                      std::string* utf8, std::string* out) {
  for (size_t i = from; i < fields.size(); ++i) {
    utf8->clear();
    AppendWindows1252AsUtf8(fields[i], utf8);
    out->push_back(',');
    AppendCsvField(*utf8, out);
  }
}

// The same as JSON members, each after a comma but the first when `from` is 0.
void AppendJsonMembers(const std::array<std::string_view, 11>& fields, size_t from,
                       std::string* utf8, std::string* out) {
  for (size_t i = from; i < fields.size(); ++i) {
    utf8->clear();
    AppendWindows1252AsUtf8(fields[i], utf8);
    if (i > 0) out->push_back(',');
    out->push_back('"');
    out->append(kEnrichColumns[i]);
    out->append("\":");
    AppendJsonString(*utf8, out);
  }
}

constexpr size_t kFlushBytes = size_t{1} << 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// The headings of a row as a list for a message: "date", "amount", "card no".
std::string HeadingList(const CsvRow& row) {
  std::string list;
  std::string scratch;
  for (size_t i = 0; i < row.field_count; ++i) {
    if (i > 0) list += ", ";
    list += '"';
    list += CsvValue(row.fields[i], &scratch);
    list += '"';
  }
  return list.empty() ? "none" : list;
}

// The 1-based number text names, or 0 when it is none.
size_t ColumnNumber(std::string_view text) {
  size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return n;
}

}  // namespace

void AppendJsonResultMembers(const BinRecord* record, const BrandGroup& group, std::string* out) {
  if (record == nullptr) {
    for (size_t i = 0; i < kEnrichColumns.size(); ++i) {
      if (i > 0) out->push_back(',');
      out->push_back('"');
      out->append(kEnrichColumns[i]);
      out->append("\":\"\"");
    }
    return;
  }
  std::string utf8;
  AppendJsonMembers(ResultFields(*record, group), 0, &utf8, out);
}

std::string EnrichSummaryText(const EnrichSummary& summary) {
  return "Rows read: " + std::to_string(summary.rows) +
         ", found: " + std::to_string(summary.found) +
         ", not found: " + std::to_string(summary.not_found) +
         ", rows with another field count: " + std::to_string(summary.other_field_count);
}

// The appended texts of the records last met, but their Bin: records that share their texts and
// brand group share them. A table of fixed size, each entry replaced by the next text that hashes
// to it, so that it stays small (a few MB at most) whatever the file.
struct CsvEnricher::Cache {
  static constexpr size_t kBits = 14;
  struct Entry {
    uintptr_t texts = 0;  // the records' TextsKey; 0 for an empty entry
    const BrandGroup* group = nullptr;
    std::string form;
  };
  std::array<Entry, size_t{1} << kBits> entries;
  std::string utf8;

  Entry& At(uintptr_t texts, const BrandGroup* group) {
    const uint64_t h = (static_cast<uint64_t>(texts) ^ (reinterpret_cast<uintptr_t>(group) << 7)) *
                       0x9E3779B97F4A7C15ull;
    return entries[h >> (64 - kBits)];
  }
};

CsvEnricher::CsvEnricher(const BinStore& store, const BrandIndex& brands, EnrichOptions options,
                         std::function<void(std::string_view)> write)
    : store_(store),
      brands_(brands),
      options_(std::move(options)),
      write_(std::move(write)),
      cache_(std::make_unique<Cache>()) {
  out_.reserve(kFlushBytes + (size_t{64} << 10));
}

CsvEnricher::~CsvEnricher() = default;

void CsvEnricher::Add(std::string_view bytes) {
  reader_.Add(bytes, [this](const CsvRow& row) { OnRow(row); });
}

void CsvEnricher::Finish() {
  reader_.Finish([this](const CsvRow& row) { OnRow(row); });
  if (!out_.empty()) write_(out_);
  out_.clear();
}

void CsvEnricher::FlushIfFull() {
  if (out_.size() < kFlushBytes) return;
  write_(out_);
  out_.clear();
}

void CsvEnricher::StartColumns(const CsvRow& first) {
  expected_fields_ = first.field_count;
  const std::string_view column = options_.column;
  if (!options_.heading) {
    const size_t n = ColumnNumber(column);
    if (n == 0) {
      throw EnrichColumnError(
          "A file without a heading row needs its card column by number, not \"" + options_.column +
          "\"");
    }
    card_column_ = n - 1;
  } else {
    std::vector<std::string_view> names;
    std::vector<std::string> scratch(first.field_count);
    for (size_t i = 0; i < first.field_count; ++i)
      names.push_back(CsvValue(first.fields[i], &scratch[i]));
    size_t found = names.size();
    if (column.empty()) {
      for (size_t i = 0; i < names.size() && found == names.size(); ++i) {
        for (const std::string_view heading : kCardHeadings) {
          if (EqualsIgnoringCase(TrimBlanks(names[i]), heading)) found = i;
        }
      }
      if (found == names.size()) {
        throw EnrichColumnError(
            "No column is headed card, card_number, pan, bin, cc or number; the headings are " +
            HeadingList(first));
      }
    } else {
      for (size_t i = 0; i < names.size() && found == names.size(); ++i) {
        if (names[i] == column) found = i;
      }
      for (size_t i = 0; i < names.size() && found == names.size(); ++i) {
        if (EqualsIgnoringCase(TrimBlanks(names[i]), TrimBlanks(column))) found = i;
      }
      if (found == names.size()) {
        const size_t n = ColumnNumber(column);
        if (n == 0 || n > names.size()) {
          throw EnrichColumnError("No column \"" + options_.column + "\"; the headings are " +
                                  HeadingList(first));
        }
        found = n - 1;
      }
    }
    card_column_ = found;
    // The JSON member names of the columns: the headings, repeats numbered.
    std::vector<std::string> used;
    for (const std::string_view heading : names) {
      std::string name(heading);
      for (int k = 2; std::find(used.begin(), used.end(), name) != used.end(); ++k)
        name = std::string(heading) + "_" + std::to_string(k);
      std::string quoted;
      AppendJsonString(name, &quoted);
      keys_.push_back(std::move(quoted));
      used.push_back(std::move(name));
    }
  }
}

void CsvEnricher::OnRow(const CsvRow& row) {
  if (!started_) {
    started_ = true;
    StartColumns(row);
    if (options_.heading) {
      WriteHeading(row);
      return;
    }
  }
  WriteRow(row);
}

void CsvEnricher::WriteHeading(const CsvRow& row) {
  if (options_.format == EnrichFormat::kJson) return;  // the headings name the members
  if (reader_.had_bom()) out_.append("\xEF\xBB\xBF");
  for (size_t i = 0; i < row.field_count; ++i) {
    if (i > 0) out_.push_back(',');
    out_.append(CsvWrittenForm(row.fields[i]));
  }
  for (const std::string_view name : kEnrichColumns) {
    out_.push_back(',');
    out_.append(name);
  }
  out_.append("\r\n");
}

void CsvEnricher::WriteRow(const CsvRow& row) {
  if (summary_.rows == 0 && !options_.heading && options_.format == EnrichFormat::kCsv &&
      reader_.had_bom()) {
    out_.append("\xEF\xBB\xBF");
  }
  ++summary_.rows;
  if (row.field_count != expected_fields_) ++summary_.other_field_count;

  CardMatch match;
  if (card_column_ < row.field_count) {
    const std::string_view card = CsvValue(row.fields[card_column_], &scratch_);
    if (!IsValidUtf8(card)) throw CsvError("Invalid UTF-8 in the card column", row.line);
    match = FindRecordForCard(store_, card);
  }
  ++(match.record != nullptr ? summary_.found : summary_.not_found);

  if (options_.format == EnrichFormat::kCsv) {
    if (row.written_form) {
      out_.append(row.raw);
    } else {
      for (size_t i = 0; i < row.field_count; ++i) {
        if (i > 0) out_.push_back(',');
        out_.append(CsvWrittenForm(row.fields[i]));
      }
    }
  } else {
    out_.append("{\"row\":{");
    for (size_t i = 0; i < row.field_count; ++i) {
      if (i > 0) out_.push_back(',');
      if (i < keys_.size()) {
        out_.append(keys_[i]);
      } else {
        out_.append("\"column_");
        out_.append(std::to_string(i + 1));
        out_.push_back('"');
      }
      out_.push_back(':');
      AppendJsonString(CsvValue(row.fields[i], &scratch_), &out_);
    }
    out_.append(match.record != nullptr ? "},\"found\":true," : "},\"found\":false,");
  }
  AppendFound(match.record, match.value);
  out_.append(options_.format == EnrichFormat::kCsv ? "\r\n" : "}\n");
  FlushIfFull();
}

void CsvEnricher::AppendFound(const BinRecord* record, int64_t value) {
  const bool csv = options_.format == EnrichFormat::kCsv;
  if (record == nullptr) {
    if (csv) {
      out_.append(",,,,,,,,,,,");
    } else {
      AppendJsonResultMembers(nullptr, brands_.Group(0), &out_);
    }
    return;
  }
  const BrandGroup& group = brands_.GroupOfValue(value);
  const std::array<std::string_view, 11> fields = ResultFields(*record, group);
  // The Bin first, then the rest as the cache keeps it.
  std::string& utf8 = cache_->utf8;
  utf8.clear();
  AppendWindows1252AsUtf8(fields[0], &utf8);
  if (csv) {
    out_.push_back(',');
    AppendCsvField(utf8, &out_);
  } else {
    out_.append("\"bin\":");
    AppendJsonString(utf8, &out_);
  }
  Cache::Entry& entry = cache_->At(record->TextsKey(), &group);
  if (entry.texts != record->TextsKey() || entry.group != &group) {
    entry.texts = record->TextsKey();
    entry.group = &group;
    entry.form.clear();
    if (csv) {
      AppendCsvMembers(fields, 1, &utf8, &entry.form);
    } else {
      AppendJsonMembers(fields, 1, &utf8, &entry.form);
    }
  }
  out_.append(entry.form);
}

}  // namespace dravello::importer
