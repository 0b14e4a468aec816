#include "import/csv_enrich.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <utility>

#include "base/ordered_chunks.h"
#include "data/card_key.h"
#include "data/json_text.h"
#include "import/csv_stretches.h"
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

struct EnrichPlan {
  EnrichOptions options;
  bool csv = true;
  size_t card_column = 0;         // 0-based
  size_t expected_fields = 0;     // the heading's (the first row's) field count
  std::vector<std::string> keys;  // JSON: the member names of the columns, quoted
};

namespace {

// The 0-based card column among the headings names, the first row's values, that column (of
// EnrichOptions) names. Throws EnrichColumnError.
size_t FindCardColumn(const std::string& column, const std::vector<std::string_view>& names,
                      const CsvRow& first) {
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
    return found;
  }
  for (size_t i = 0; i < names.size() && found == names.size(); ++i) {
    if (names[i] == column) found = i;
  }
  for (size_t i = 0; i < names.size() && found == names.size(); ++i) {
    if (EqualsIgnoringCase(TrimBlanks(names[i]), TrimBlanks(column))) found = i;
  }
  if (found == names.size()) {
    const size_t n = ColumnNumber(column);
    if (n == 0 || n > names.size()) {
      throw EnrichColumnError("No column \"" + column + "\"; the headings are " +
                              HeadingList(first));
    }
    found = n - 1;
  }
  return found;
}

// The JSON member names of the columns headed names, quoted: the headings, repeats numbered.
std::vector<std::string> JsonKeys(const std::vector<std::string_view>& names) {
  std::vector<std::string> keys;
  std::vector<std::string> used;
  for (const std::string_view heading : names) {
    std::string name(heading);
    for (int k = 2; std::find(used.begin(), used.end(), name) != used.end(); ++k)
      name = std::string(heading) + "_" + std::to_string(k);
    std::string quoted;
    AppendJsonString(name, &quoted);
    keys.push_back(std::move(quoted));
    used.push_back(std::move(name));
  }
  return keys;
}

// The plan the first row of a text gives. Throws EnrichColumnError.
EnrichPlan MakePlan(const EnrichOptions& options, const CsvRow& first) {
  EnrichPlan plan;
  plan.options = options;
  plan.csv = options.format == EnrichFormat::kCsv;
  plan.expected_fields = first.field_count;
  if (!options.heading) {
    const size_t n = ColumnNumber(options.column);
    if (n == 0) {
      throw EnrichColumnError(
          "A file without a heading row needs its card column by number, not \"" + options.column +
          "\"");
    }
    plan.card_column = n - 1;
    return plan;
  }
  std::vector<std::string_view> names;
  std::vector<std::string> scratch(first.field_count);
  for (size_t i = 0; i < first.field_count; ++i)
    names.push_back(CsvValue(first.fields[i], &scratch[i]));
  plan.card_column = FindCardColumn(options.column, names, first);
  plan.keys = JsonKeys(names);
  return plan;
}

// The heading row's output: its fields and the eleven names (nothing in JSON).
void AppendHeading(const EnrichPlan& plan, const CsvRow& row, bool bom, std::string* out) {
  if (!plan.csv) return;  // the headings name the members
  if (bom) out->append("\xEF\xBB\xBF");
  for (size_t i = 0; i < row.field_count; ++i) {
    if (i > 0) out->push_back(',');
    out->append(CsvWrittenForm(row.fields[i]));
  }
  for (const std::string_view name : kEnrichColumns) {
    out->push_back(',');
    out->append(name);
  }
  out->append("\r\n");
}

void AddSummary(const EnrichSummary& add, EnrichSummary* to) {
  to->rows += add.rows;
  to->found += add.found;
  to->not_found += add.not_found;
  to->other_field_count += add.other_field_count;
}

}  // namespace

// Writes the rows after the first by a plan. The appended texts of the records last met are kept
// but their Bin: records that share their texts and brand group share them. A table of fixed
// size, each entry replaced by the next text that hashes to it, so that it stays small (about a
// MB) whatever the file.
class EnrichRowWriter {
 public:
  EnrichRowWriter(const BinStore& store, const BrandIndex& brands, const EnrichPlan& plan)
      : store_(store), brands_(brands), plan_(plan), entries_(size_t{1} << kBits) {}

  // Appends the output of row to *out, or leaves it to Flush: rows are taken in small batches
  // whose records are fetched from memory ahead of use, as they lie scattered over the store.
  // Throws CsvError for a card field that is no UTF-8.
  void Write(const CsvRow& row, std::string* out);
  // Appends the output of the rows still held to *out.
  void Flush(std::string* out);

  EnrichSummary summary;

 private:
  static constexpr size_t kBits = 12;
  struct Entry {
    uintptr_t texts = 0;  // the records' TextsKey; 0 for an empty entry
    const BrandGroup* group = nullptr;
    std::string form;
  };
  Entry& At(uintptr_t texts, const BrandGroup* group) {
    const uint64_t h = (static_cast<uint64_t>(texts) ^ (reinterpret_cast<uintptr_t>(group) << 7)) *
                       0x9E3779B97F4A7C15ull;
    return entries_[h >> (64 - kBits)];
  }
  // Appends the row's appended fields for the record found at value, or none.
  void AppendFound(const BinRecord* record, int64_t value, std::string* out);

  static constexpr size_t kBatch = 32;
  struct Held {
    size_t end;   // where its own text ends in held_text_
    CardKey key;  // its card field's key (none without the field)
  };
  Held held_[kBatch];
  size_t held_count_ = 0;
  std::string held_text_;  // the held rows' own texts, one after the other

  const BinStore& store_;
  const BrandIndex& brands_;
  const EnrichPlan& plan_;
  std::vector<Entry> entries_;
  std::string scratch_;
  std::string utf8_;
};

void EnrichRowWriter::Write(const CsvRow& row, std::string* out) {
  ++summary.rows;
  if (row.field_count != plan_.expected_fields) ++summary.other_field_count;

  CardKey key;
  if (plan_.card_column < row.field_count) {
    const std::string_view card = CsvValue(row.fields[plan_.card_column], &scratch_);
    if (!IsValidUtf8(card)) throw CsvError("Invalid UTF-8 in the card column", row.line);
    key = KeyOf(card);
    store_.PrefetchSlot(key.value);
  }

  std::string& text = held_text_;
  if (plan_.csv) {
    if (row.written_form) {
      text.append(row.raw);
    } else {
      for (size_t i = 0; i < row.field_count; ++i) {
        if (i > 0) text.push_back(',');
        text.append(CsvWrittenForm(row.fields[i]));
      }
    }
  } else {
    text.append("{\"row\":{");
    for (size_t i = 0; i < row.field_count; ++i) {
      if (i > 0) text.push_back(',');
      if (i < plan_.keys.size()) {
        text.append(plan_.keys[i]);
      } else {
        text.append("\"column_");
        text.append(std::to_string(i + 1));
        text.push_back('"');
      }
      text.push_back(':');
      AppendJsonString(CsvValue(row.fields[i], &scratch_), &text);
    }
  }
  held_[held_count_++] = {text.size(), key};
  if (held_count_ == kBatch) Flush(out);
}

void EnrichRowWriter::Flush(std::string* out) {
  CardMatch matches[kBatch];
  for (size_t i = 0; i < held_count_; ++i) {
    // FindRecordForCard's second step, on the key read above.
    matches[i] = FindRecordForKey(store_, plan_.options.table, held_[i].key);
    if (matches[i].record != nullptr) {
      __builtin_prefetch(matches[i].record);
      brands_.Prefetch(matches[i].value);
    }
  }
  size_t begin = 0;
  for (size_t i = 0; i < held_count_; ++i) {
    const CardMatch& match = matches[i];
    out->append(held_text_, begin, held_[i].end - begin);
    begin = held_[i].end;
    ++(match.record != nullptr ? summary.found : summary.not_found);
    if (!plan_.csv) {
      out->append(match.record != nullptr ? "},\"found\":true," : "},\"found\":false,");
    }
    AppendFound(match.record, match.value, out);
    out->append(plan_.csv ? "\r\n" : "}\n");
  }
  held_count_ = 0;
  held_text_.clear();
}

void EnrichRowWriter::AppendFound(const BinRecord* record, int64_t value, std::string* out) {
  if (record == nullptr) {
    if (plan_.csv) {
      out->append(",,,,,,,,,,,");
    } else {
      AppendJsonResultMembers(nullptr, brands_.Group(0), out);
    }
    return;
  }
  const BrandGroup& group = brands_.GroupOfValue(value);
  // The Bin first, then the rest as the cache keeps it.
  const std::string_view bin = record->Bin();
  const bool digits = bin.size() == 6 && std::all_of(bin.begin(), bin.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    out->append(plan_.csv ? "," : "\"bin\":\"");
    out->append(bin);
    if (!plan_.csv) out->push_back('"');
  } else {
    utf8_.clear();
    AppendWindows1252AsUtf8(bin, &utf8_);
    if (plan_.csv) {
      out->push_back(',');
      AppendCsvField(utf8_, out);
    } else {
      out->append("\"bin\":");
      AppendJsonString(utf8_, out);
    }
  }
  Entry& entry = At(record->TextsKey(), &group);
  if (entry.texts != record->TextsKey() || entry.group != &group) {
    entry.texts = record->TextsKey();
    entry.group = &group;
    entry.form.clear();
    const std::array<std::string_view, 11> fields = ResultFields(*record, group);
    if (plan_.csv) {
      AppendCsvMembers(fields, 1, &utf8_, &entry.form);
    } else {
      AppendJsonMembers(fields, 1, &utf8_, &entry.form);
    }
  }
  out->append(entry.form);
}

CsvEnricher::CsvEnricher(const BinStore& store, const BrandIndex& brands, EnrichOptions options,
                         std::function<void(std::string_view)> write)
    : store_(store), brands_(brands), options_(std::move(options)), write_(std::move(write)) {
  out_.reserve(kFlushBytes + (size_t{64} << 10));
}

CsvEnricher::~CsvEnricher() = default;

const EnrichSummary& CsvEnricher::summary() const {
  return rows_ ? rows_->summary : none_;
}

void CsvEnricher::Add(std::string_view bytes) {
  reader_.Add(bytes, [this](const CsvRow& row) { OnRow(row); });
}

void CsvEnricher::Finish() {
  reader_.Finish([this](const CsvRow& row) { OnRow(row); });
  if (rows_) rows_->Flush(&out_);
  if (!out_.empty()) write_(out_);
  out_.clear();
}

void CsvEnricher::OnRow(const CsvRow& row) {
  if (!plan_) {
    plan_ = std::make_unique<EnrichPlan>(MakePlan(options_, row));
    rows_ = std::make_unique<EnrichRowWriter>(store_, brands_, *plan_);
    if (options_.heading) {
      AppendHeading(*plan_, row, reader_.had_bom(), &out_);
      return;
    }
    if (plan_->csv && reader_.had_bom()) out_.append("\xEF\xBB\xBF");
  }
  rows_->Write(row, &out_);
  FlushIfFull();
}

void CsvEnricher::FlushIfFull() {
  if (out_.size() < kFlushBytes) return;
  write_(out_);
  out_.clear();
}

namespace {

// The room of a stretch's output.
constexpr size_t kOutputRoom = size_t{256} << 10;

// The threads the enrichment takes at most: more gain little, as the reading and writing on one
// thread bound it, and each holds its own stretches and cache.
constexpr unsigned kMostThreads = 8;

// What a stretch's work tells the writing, after its output.
struct StretchTally {
  EnrichSummary summary;
  int64_t lines = 0;       // the line breaks it holds
  int64_t error_line = 0;  // within the stretch, 0 when it met no error
  size_t problem_size = 0;
};

// What the first stretches, up to the first row, give the rest.
struct FirstRows {
  std::unique_ptr<EnrichPlan> plan;  // none when the text holds no row
  EnrichSummary summary;
  int64_t lines = 0;   // the line breaks they held
  bool ended = false;  // they are the whole text
};

// Enriches the text's first stretches on this thread, up to the one that holds the first row,
// which gives the plan, and writes their output.
FirstRows EnrichFirstStretches(const BinStore& store, const BrandIndex& brands,
                               const EnrichOptions& options, StretchReader& stretches,
                               const std::function<void(std::string_view)>& write) {
  FirstRows first;
  CsvReader reader;
  std::unique_ptr<EnrichRowWriter> rows;
  std::string out;
  auto on_row = [&](const CsvRow& row) {
    if (!first.plan) {
      first.plan = std::make_unique<EnrichPlan>(MakePlan(options, row));
      rows = std::make_unique<EnrichRowWriter>(store, brands, *first.plan);
      if (options.heading) {
        AppendHeading(*first.plan, row, reader.had_bom(), &out);
        return;
      }
      if (first.plan->csv && reader.had_bom()) out.append("\xEF\xBB\xBF");
    }
    rows->Write(row, &out);
  };
  Stretch stretch;
  while (!first.plan && !first.ended) {
    first.ended = !stretches.Take(&stretch);
    if (!first.ended) reader.Add(stretch.text, on_row);
  }
  // The rest of the last stretch's rows lie in the reader: a stretch ends after a row.
  reader.Finish(on_row);
  if (rows) {
    rows->Flush(&out);
    first.summary = rows->summary;
  }
  if (!out.empty()) write(out);
  first.lines = reader.line() - 1;
  return first;
}

// One thread's work on the stretches after the first rows: its reader, writer and output, kept
// from stretch to stretch.
struct StretchWorker {
  Stretch stretch;
  CsvReader reader{false};
  std::unique_ptr<EnrichRowWriter> rows;
  std::string out;
};

// Enriches the worker's stretch: its output into output[0], unless it met an error, and its
// StretchTally into output[1], the error's problem after it.
void EnrichStretch(StretchWorker& w, ChunkOutput& output) {
  w.out.clear();
  StretchTally tally;
  const EnrichSummary before = w.rows->summary;
  const int64_t first_line = w.reader.line();
  std::string problem;
  auto on_row = [&](const CsvRow& row) { w.rows->Write(row, &w.out); };
  try {
    w.reader.Add(w.stretch.text, on_row);
    if (!w.stretch.forced) w.reader.Finish(on_row);
    w.rows->Flush(&w.out);
  } catch (const CsvError& e) {
    tally.error_line = e.line() - first_line + 1;
    problem = e.problem();
  }
  tally.lines = w.reader.line() - first_line;
  tally.summary = w.rows->summary;
  tally.summary.rows -= before.rows;
  tally.summary.found -= before.found;
  tally.summary.not_found -= before.not_found;
  tally.summary.other_field_count -= before.other_field_count;
  tally.problem_size = problem.size();
  if (tally.error_line == 0) output[0].Append(w.out);
  output[1].Append(std::string_view(reinterpret_cast<const char*>(&tally), sizeof tally));
  output[1].Append(problem);
}

// Writes a stretch's output, in input order, and adds its rows to *summary and its lines to
// *lines_before, the lines before the next stretch. Throws the CsvError the stretch met, its
// line counted from the start of the text.
void WriteStretch(const ChunkOutput& output, const std::function<void(std::string_view)>& write,
                  EnrichSummary* summary, int64_t* lines_before) {
  StretchTally tally;
  std::memcpy(&tally, output[1].data(), sizeof tally);
  if (tally.error_line != 0) {
    throw CsvError(std::string(output[1].view().substr(sizeof tally, tally.problem_size)),
                   *lines_before + tally.error_line);
  }
  write(output[0].view());
  AddSummary(tally.summary, summary);
  *lines_before += tally.lines;
}

}  // namespace

EnrichSummary EnrichCsv(const BinStore& store, const BrandIndex& brands,
                        const EnrichOptions& options,
                        const std::function<size_t(char*, size_t)>& read,
                        const std::function<void(std::string_view)>& write, unsigned threads) {
  threads = std::clamp(threads, 1u, kMostThreads);
  StretchReader stretches(read);
  const FirstRows first = EnrichFirstStretches(store, brands, options, stretches, write);
  if (first.ended) return first.summary;

  // The rest on the threads, each with its reader, writer and output of its own.
  std::vector<StretchWorker> workers(threads);
  for (StretchWorker& w : workers) {
    w.rows = std::make_unique<EnrichRowWriter>(store, brands, *first.plan);
    w.stretch.text.reserve(StretchReader::kStretchBytes * 2);
    w.out.reserve(kOutputRoom);
  }
  EnrichSummary summary = first.summary;
  int64_t lines_before = first.lines;
  ForEachChunkInOrder(
      threads, {kOutputRoom, sizeof(StretchTally) + 256},
      [&](unsigned k) { return stretches.Take(&workers[k].stretch); },
      [&](unsigned k, ChunkOutput& output, ChunkTurn&) { EnrichStretch(workers[k], output); },
      [&](size_t, const ChunkOutput& output) {
        WriteStretch(output, write, &summary, &lines_before);
      });
  return summary;
}

}  // namespace dravello::importer
