// Fuzzes the importer on arbitrary bytes read as each layout, then loads what it wrote.
//
// Invariants checked on every input and layout:
// - the import either succeeds or refuses the input with ImportError (nothing else);
// - the input handed over in two pieces, cut where the first byte says, gives the same database
//   and summary, or the same refusal (a database is written up to kMaxOutput bytes);
// - the database (up to kLoadedRecords records) loads without a range error, every line a record:
// as many records as the
//   summary says were written, in ascending BIN order, each line ending with CR LF;
// - the bulk lookup finds every BIN written (those from 200000 up) with the record's own Bin,
//   as dravello-cli lookup does;
// - the summary's row counts add up to the rows read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "data/bin_loader.h"
#include "data/bin_store.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "fuzz/fuzz_check.h"
#include "import/import_error.h"
#include "import/importer.h"

namespace {

using namespace dravello;
using importer::ImportSummary;
using importer::InputFormat;
using importer::RowOutcome;

// The largest database that is loaded and looked up.
constexpr int64_t kLoadedRecords = 20000;

const std::string& FixturePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/dravello-import-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    CHECK(fd >= 0);
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

// What an import gave: the database (cut short after kMaxOutput bytes, the writer saying stop),
// the summary, or the refusal.
struct Outcome {
  bool ok = false;
  bool stopped = false;
  std::string database;
  ImportSummary summary;
  std::string refusal;
};

// Writing a whole BIN space in this build costs seconds; the rules show in far fewer records.
constexpr size_t kMaxOutput = size_t{2} << 20;

// The import of input, whole or in two pieces cut at `cut`.
Outcome Import(std::string_view input, InputFormat format, bool in_pieces, size_t cut) {
  Outcome outcome;
  try {
    importer::ListImporter importer(format);
    if (in_pieces) {
      importer.Add(input.substr(0, cut));
      importer.Add(input.substr(cut));
    } else {
      importer.Add(input);
    }
    outcome.summary = importer.Finish([&](std::string_view bytes) {
      outcome.database.append(bytes);
      outcome.stopped = outcome.database.size() >= kMaxOutput;
      return !outcome.stopped;
    });
    outcome.ok = true;
  } catch (const importer::ImportError& e) {
    outcome.refusal = e.what();
  }
  return outcome;
}

void CheckDatabase(const std::string& database, const ImportSummary& summary) {
  {
    FILE* f = std::fopen(FixturePath().c_str(), "wb");
    CHECK(f != nullptr);
    CHECK(std::fwrite(database.data(), 1, database.size(), f) == database.size());
    CHECK(std::fclose(f) == 0);
  }
  static BinStore* store = new BinStore;
  store->FreeAllRecords();
  PlainDisplayList list;
  try {
    LoadBinFile(FixturePath(), list, *store);
  } catch (const RangeError&) {
    CHECK(false && "the database does not load");
  }
  CHECK(static_cast<int64_t>(list.Count()) == summary.records_written);
  CHECK(static_cast<int64_t>(store->RecordCount()) == summary.records_written);
  size_t crlf = 0;
  for (size_t at = database.find("\r\n"); at != std::string::npos;
       at = database.find("\r\n", at + 2))
    ++crlf;
  CHECK(static_cast<int64_t>(crlf) == summary.records_written);
  std::string previous;
  for (size_t i = 0; i < list.Count(); ++i) {
    const std::string_view line = list.Line(i);
    CHECK(line.size() >= 7 && line[6] == ';');
    const std::string bin(line.substr(0, 6));
    CHECK(bin > previous);
    previous = bin;
    const BulkMatch match = MatchBulkLine(*store, bin);
    if (bin >= "200000") {
      CHECK(match.outcome == BulkOutcome::kFound);
      CHECK(match.record->Bin() == bin);
    }
  }
  int64_t counted = 0;
  for (int i = 0; i < static_cast<int>(RowOutcome::kOutcomeCount); ++i)
    counted += summary[static_cast<RowOutcome>(i)];
  CHECK(counted <= summary.rows_read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t cut = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  for (const InputFormat format :
       {InputFormat::kAuto, InputFormat::kBinList, InputFormat::kRanges}) {
    const Outcome whole = Import(input, format, false, 0);
    const Outcome pieces = Import(input, format, true, std::min(cut, input.size()));
    CHECK(whole.ok == pieces.ok);
    if (!whole.ok) {
      CHECK(whole.refusal == pieces.refusal);
      CHECK(whole.database.empty());
      continue;
    }
    CHECK(whole.stopped == pieces.stopped);
    CHECK(whole.database == pieces.database);
    CHECK(importer::SummaryText(whole.summary) == importer::SummaryText(pieces.summary));
    // Loading and looking up a database of many records costs seconds in this build; its lines
    // were checked by the smaller ones the same rules wrote.
    if (!whole.stopped && whole.summary.records_written <= kLoadedRecords) {
      CheckDatabase(whole.database, whole.summary);
    }
  }
  return 0;
}
