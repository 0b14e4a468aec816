#include "cli/filter.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/common.h"
#include "cli/output.h"
#include "data/bin_database.h"
#include "data/bin_store.h"
#include "data/brand_index.h"
#include "data/ordered_chunks.h"
#include "data/result_line.h"

namespace dravello::cli {
namespace {

// BIN values per chunk of a filter scan, and the output a thread collects before it writes.
constexpr int64_t kFilterChunkBins = 16384;
constexpr size_t kOutputBytes = size_t{512} << 10;

FilterOptions parsed;  // what the command line gave

}  // namespace

int Filter(const FilterOptions& options, std::FILE* out, std::FILE* err) {
  const DatabasePtr db = LoadDatabase(options.db, err);
  if (!db) return kExitLoadError;

  const FilterMatcher matcher(options.criteria);
  const BrandIndex& brands = BuildBrandIndex();
  const BinStore& store = db->Store();
  OutputBuffer output(out);
  // The scan of the Filter page: every slot from LowestBin to HighestBin in ascending order, each
  // record tested by the page's criteria (FilterMatcher, the test of SearchFilter), each match
  // written as its result line. Stretches of BINs are scanned on several threads; each thread
  // writes its lines, in BIN order, whenever it holds much or its stretch ends.
  const int64_t first = std::max<int64_t>(store.LowestBin(), 0);
  const int64_t last = std::min<int64_t>(store.HighestBin(), BinStore::kSlotCount - 1);
  const size_t chunk_count =
      last < first ? 0 : static_cast<size_t>((last - first) / kFilterChunkBins + 1);
  const unsigned threads =
      static_cast<unsigned>(std::min<size_t>(LoadThreadsOfMachine(), chunk_count));
  struct FilterThread {
    int64_t begin = 0;  // the stretch of BINs it scans
    std::string lines;  // its output so far, reused stretch after stretch
  };
  std::vector<FilterThread> state(std::max(threads, 1u));
  for (FilterThread& t : state)
    t.lines.reserve(kOutputBytes + 4096);
  size_t taken = 0;
  ForEachChunkInOrder(
      threads,
      [&](unsigned k) {
        if (taken == chunk_count) return false;
        state[k].begin = first + static_cast<int64_t>(taken++) * kFilterChunkBins;
        return true;
      },
      [&](unsigned k, ChunkTurn& turn) {
        FilterThread& t = state[k];
        bool write = true;  // false once an earlier stretch failed
        auto hand_on = [&] {
          write = write && turn.Wait();
          if (write) output.Write(t.lines);
          t.lines.clear();
        };
        const int64_t end = std::min(t.begin + kFilterChunkBins - 1, last);
        for (int64_t b = t.begin; b <= end; ++b) {
          const BinRecord* record = store.RecordAt(b);
          if (record == nullptr || !matcher.Matches(*record)) continue;
          AppendRecordLine(*record, brands, &t.lines);
          t.lines.push_back('\n');
          if (t.lines.size() >= kOutputBytes) hand_on();
        }
        hand_on();
      });
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

void AddFilter(CLI::App* cmd) {
  cmd->description("List the records that match a brand, card types and country");
  cmd->footer(
      "Prints the result line of every record that passes all four criteria, in ascending BIN "
      "order. A criterion \"All\" (exactly so) accepts every record. --brand matches when its "
      "text occurs within the record's brand (\"MAESTRO\" matches \"SWITCH/MAESTRO\"); the "
      "others must equal the record's field. Letter case counts, and records hold capitals only. "
      "An empty --brand matches no record.\n" +
      std::string(kExitStatusHelp));
  cmd->add_option("--db", parsed.db, "Database file")->required()->type_name("FILE");
  for (const FilterCriterion& c : kFilterCriteria) {
    cmd->add_option("--" + std::string(c.name), parsed.criteria.*c.text,
                    std::string(c.caption) + " (default All)")
        ->type_name("TEXT");
  }
}

int RunFilter(std::FILE* out, std::FILE* err) {
  return Filter(parsed, out, err);
}

}  // namespace dravello::cli
