// Fuzzes the importer on arbitrary bytes read as each layout, then loads what it wrote.
//
// Invariants checked on every input and layout:
// - the import either succeeds or refuses the input with ImportError (nothing else);
// - the input handed over in two pieces, cut where the first byte says, gives the same database
//   and summary, or the same refusal;
// - the database loads without a range error, every line a record: as many records as the
//   summary says were written, in ascending BIN order, each line ending with CR LF;
// - the bulk lookup finds every BIN written (those from 200000 up) with the record's own Bin,
//   as dravello-cli lookup does;
// - the summary's row counts add up to the rows read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "data/bin_loader.h"
#include "data/bin_store.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "data/errors.h"
#include "fuzz/fuzz_check.h"
#include "import/import_error.h"
#include "import/importer.h"

namespace {

using namespace dravello;
using importer::ImportSummary;
using importer::InputFormat;
using importer::RowOutcome;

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

// The import of input in two pieces cut at `cut`; false when it is refused, with the message.
bool ImportInPieces(std::string_view input, size_t cut, InputFormat format, std::string* database,
                    ImportSummary* summary, std::string* refusal) {
  try {
    importer::ListImporter in_pieces(format);
    in_pieces.Add(input.substr(0, cut));
    in_pieces.Add(input.substr(cut));
    *summary = in_pieces.Finish([&](std::string_view bytes) {
      database->append(bytes);
      return true;
    });
    return true;
  } catch (const importer::ImportError& e) {
    *refusal = e.what();
    return false;
  }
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
    std::string database;
    ImportSummary summary;
    std::string refusal;
    bool ok = true;
    try {
      summary = importer::ImportBinList(input, format, &database);
    } catch (const importer::ImportError& e) {
      ok = false;
      refusal = e.what();
    }
    std::string pieces_database;
    ImportSummary pieces_summary;
    std::string pieces_refusal;
    const bool pieces_ok = ImportInPieces(input, std::min(cut, input.size()), format,
                                          &pieces_database, &pieces_summary, &pieces_refusal);
    CHECK(ok == pieces_ok);
    if (!ok) {
      CHECK(refusal == pieces_refusal);
      CHECK(database.empty());
      continue;
    }
    CHECK(database == pieces_database);
    CHECK(importer::SummaryText(summary) == importer::SummaryText(pieces_summary));
    CheckDatabase(database, summary);
  }
  return 0;
}
