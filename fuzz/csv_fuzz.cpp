// Fuzzes the CSV reader and the enrichment on arbitrary bytes.
//
// Invariants checked on every input:
// - the reader either reads the text or refuses it with CsvError (nothing else), naming a line
//   the text has;
// - the text handed over in two pieces, cut where the first byte says, or a byte at a time,
//   gives the same rows, or the same refusal;
// - a row whose raw bytes are its written form is those fields joined by commas;
// - the rows written back with AppendCsvField read back as the same values;
// - the enrichment in one stream and on three threads, the text read in small pieces, give the
//   same output and summary, or the same refusal.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/bin_store.h"
#include "data/brand_index.h"
#include "data/csv_text.h"
#include "fuzz/fuzz_check.h"
#include "import/csv_enrich.h"

namespace {

using namespace dravello;

struct Read {
  bool ok = true;
  std::string error;
  std::vector<std::vector<std::string>> rows;
};

Read ReadRows(std::string_view text, size_t cut, size_t step) {
  Read r;
  CsvReader reader;
  std::string scratch;
  auto on_row = [&](const CsvRow& row) {
    std::vector<std::string> values;
    std::string joined;
    for (size_t i = 0; i < row.field_count; ++i) {
      values.emplace_back(CsvValue(row.fields[i], &scratch));
      if (i > 0) joined += ',';
      joined += CsvWrittenForm(row.fields[i]);
    }
    if (row.written_form) CHECK(joined == row.raw);
    CHECK(row.line >= 1);
    r.rows.push_back(std::move(values));
  };
  try {
    if (step == 0) {
      reader.Add(text.substr(0, cut), on_row);
      reader.Add(text.substr(cut), on_row);
    } else {
      for (size_t i = 0; i < text.size(); i += step)
        reader.Add(text.substr(i, step), on_row);
    }
    reader.Finish(on_row);
  } catch (const CsvError& e) {
    const int64_t breaks = static_cast<int64_t>(std::count(text.begin(), text.end(), '\n') +
                                                std::count(text.begin(), text.end(), '\r'));
    CHECK(e.line() >= 1 && e.line() <= breaks + 1);
    r.ok = false;
    r.error = e.what();
  }
  return r;
}

const BinStore& Store() {
  static const BinStore* store = [] {
    auto* s = new BinStore;
    for (const int32_t v : {123456, 411111, 10, 999999}) {
      RecordFields fields{};
      const std::string bin = std::to_string(v);
      fields[BinRecord::kBin] = bin;
      fields[BinRecord::kBrand] = "B,\"R\"";
      fields[BinRecord::kColumn3] = "Bank \xE9\x80";
      s->StoreRecord(v, fields);
    }
    return s;
  }();
  return *store;
}

struct Enriched {
  std::string out;
  std::string error;
  importer::EnrichSummary summary;
};

Enriched EnrichOnce(std::string_view text, const importer::EnrichOptions& options, bool threads) {
  Enriched e;
  auto write = [&](std::string_view bytes) { e.out.append(bytes); };
  try {
    if (!threads) {
      importer::CsvEnricher enricher(Store(), BuildBrandIndex(), options, write);
      enricher.Add(text);
      enricher.Finish();
      e.summary = enricher.summary();
    } else {
      size_t at = 0;
      e.summary = importer::EnrichCsv(
          Store(), BuildBrandIndex(), options,
          [&](char* buffer, size_t n) {
            const size_t k = std::min({n, size_t{7}, text.size() - at});
            std::memcpy(buffer, text.data() + at, k);
            at += k;
            return k;
          },
          write, 3);
    }
  } catch (const CsvError& err) {
    e.error = err.what();
  } catch (const importer::EnrichColumnError& err) {
    e.error = err.what();
  }
  if (!e.error.empty()) e.out.clear();  // what was written before the refusal may differ
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = data[0] % (text.size() + 1);

  const Read whole = ReadRows(text, text.size(), 0);
  const Read two = ReadRows(text, cut, 0);
  const Read bytes = ReadRows(text, 0, 1);
  CHECK(two.ok == whole.ok && two.error == whole.error && two.rows == whole.rows);
  CHECK(bytes.ok == whole.ok && bytes.error == whole.error && bytes.rows == whole.rows);

  if (whole.ok) {
    // Written back behind a byte order mark (so that a first value's own mark stays), each row
    // read back as it was; a row of one empty value is written as "" to be no blank line.
    std::string written = "\xEF\xBB\xBF";
    for (const std::vector<std::string>& row : whole.rows) {
      if (row.size() == 1 && row[0].empty()) {
        written += "\"\"";
      } else {
        for (size_t i = 0; i < row.size(); ++i) {
          if (i > 0) written += ',';
          AppendCsvField(row[i], &written);
        }
      }
      written += "\r\n";
    }
    const Read again = ReadRows(written, written.size(), 0);
    CHECK(again.ok && again.rows == whole.rows);
  }

  importer::EnrichOptions options;
  options.heading = (data[0] & 1) == 0;
  options.column = options.heading ? std::string() : std::string("1");
  options.format = (data[0] & 2) ? importer::EnrichFormat::kJson : importer::EnrichFormat::kCsv;
  const Enriched one = EnrichOnce(text, options, false);
  const Enriched three = EnrichOnce(text, options, true);
  CHECK(one.error == three.error);
  CHECK(one.out == three.out);
  if (one.error.empty()) {
    CHECK(one.summary.rows == three.summary.rows);
    CHECK(one.summary.found == three.summary.found);
    CHECK(one.summary.found + one.summary.not_found == one.summary.rows);
  }
  return 0;
}
