#include "cli/filter.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ordered_chunks.h"
#include "cli/common.h"
#include "cli/output.h"
#include "data/bin_database.h"
#include "data/bin_store.h"
#include "data/brand_index.h"

namespace dravello::cli {
namespace {

// BIN values per chunk of a filter scan, and the output a thread collects before it writes. Where
// most records match, a chunk's lines take 200 KB or more: smaller chunks would spend more on
// taking turns than they save, larger ones write more memory that no page holds yet.
constexpr int64_t kFilterChunkBins = 4096;
// The BINs of the stretch scanned that make the scan worth one more thread.
constexpr size_t kSlotsPerThread = size_t{1} << 16;
// The answers of the criteria a thread of the scan keeps, for so many texts.
constexpr int kAnswerBits = 10;
constexpr size_t kAnswers = size_t{1} << kAnswerBits;
constexpr size_t kOutputBytes = size_t{512} << 10;
// The room an output text is given at the start: what it holds before it writes, and a little
// more for the lines that pass that bound (a longer line grows the text).
constexpr size_t kOutputRoom = kOutputBytes + (size_t{16} << 10);

FilterOptions parsed;  // what the command line gave

// No criterion tests the Bin, the one field records that share their texts may differ in.
static_assert(std::none_of(kFilterCriteria.begin(), kFilterCriteria.end(),
                           [](const FilterCriterion& c) { return c.field == BinRecord::kBin; }));

// The stretch of BINs a scan goes over, in chunks of kFilterChunkBins, and the threads it takes.
struct ScanStretch {
  int64_t first;  // LowestBin to HighestBin, within the slots
  int64_t last;
  size_t chunk_count;
  unsigned threads;
};

ScanStretch StretchOf(const BinStore& store, const EightDigitTable& table) {
  ScanStretch s;
  // The records of the eight-digit table follow the record of their prefix.
  s.first = FirstScanValue(store, table);
  s.last = LastScanValue(store, table);
  s.chunk_count =
      s.last < s.first ? 0 : static_cast<size_t>((s.last - s.first) / kFilterChunkBins + 1);
  // A thread woken for the scan starts late on a busy machine: one thread per kSlotsPerThread
  // BINs of the stretch.
  const size_t bins = s.last < s.first ? 0 : static_cast<size_t>(s.last - s.first + 1);
  s.threads = static_cast<unsigned>(std::min<size_t>(
      {LoadThreadsOfMachine(), s.chunk_count, (bins + kSlotsPerThread - 1) / kSlotsPerThread}));
  return s;
}

// Records that share their texts share the test's answer, and a record's texts are often those
// of one a little before it: each thread keeps the answers for the texts it met last, in a small
// table by texts key.
struct Answer {
  uintptr_t key;  // 0: no answer
  bool matched;
};
using Answers = std::array<Answer, kAnswers>;

// What the scan of every chunk shares.
struct ScanContext {
  const BinStore& store;
  const EightDigitTable& table;
  const FilterMatcher& matcher;
  const BrandIndex& brands;
};

// Appends the result line of every record from BIN begin to end that matches to output[0],
// writing it at its turn whenever it holds much.
void ScanChunk(const ScanContext& context, int64_t begin, int64_t end, Answers& answers,
               ChunkOutput& output, ChunkTurn& turn) {
  LinesInPlace lines(&output[0]);
  ForEachRecordWithTable(
      context.store, context.table, begin, end, [&](int64_t b, const BinRecord& record) {
        const uintptr_t key = record.TextsKey();
        Answer& answer = answers[(key >> 2) * 0x9E3779B97F4A7C15ull >> (64 - kAnswerBits)];
        if (answer.key != key) answer = {key, context.matcher.Matches(record)};
        if (!answer.matched) return;
        // A record of slot b, or of a key of prefix b: its brand group is b's.
        lines.AppendRecordLine(record, context.brands.GroupOfValue(b));
        if (lines.used() >= kOutputBytes) lines.Flush(&turn);
      });
  lines.Cut();
}

}  // namespace

int Filter(const FilterOptions& options, std::FILE* out, std::FILE* err) {
  if (!CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  const DatabasePtr db = LoadDatabaseAndBrandIndex(options.db, err);
  if (!db) return kExitLoadError;

  const FilterMatcher matcher(options.criteria);
  const ScanContext context{db->Store(), db->Table(), matcher, BuildBrandIndex()};
  OutputBuffer output_writer(out);
  // The scan of the Filter page: every slot from LowestBin to HighestBin in ascending order, each
  // record tested by the page's criteria (FilterMatcher, the test of SearchFilter), each match
  // written as its result line. Stretches of BINs are scanned on several threads; their lines
  // are written in BIN order, a stretch's at its end or whenever it holds much.
  const ScanStretch stretch = StretchOf(context.store, context.table);
  std::vector<int64_t> begins(std::max(stretch.threads, 1u));  // the stretch each thread scans
  // A thread empties its table of answers itself, at its first chunk: the tables' pages are then
  // first written side by side, not one after another here.
  const std::unique_ptr<Answers[]> thread_answers(new Answers[begins.size()]);
  std::vector<char> answers_emptied(begins.size(), 0);
  size_t taken = 0;
  ForEachChunkInOrder(
      stretch.threads, {kOutputRoom},
      [&](unsigned k) {
        if (taken == stretch.chunk_count) return false;
        begins[k] = stretch.first + static_cast<int64_t>(taken++) * kFilterChunkBins;
        return true;
      },
      [&](unsigned k, ChunkOutput& output, ChunkTurn& turn) {
        if (!answers_emptied[k]) {
          thread_answers[k].fill(Answer{0, false});
          answers_emptied[k] = 1;
        }
        const int64_t end = std::min(begins[k] + kFilterChunkBins - 1, stretch.last);
        ScanChunk(context, begins[k], end, thread_answers[k], output, turn);
      },
      [&](size_t, const ChunkOutput& output) { output_writer.Write(output[0].view()); });
  return FinishOutput(&output_writer, kStandardOutput, err) ? kExitOk : kExitFailure;
}

void AddFilter(CLI::App* cmd) {
  cmd->description("List the records that match a brand, card types and country");
  cmd->footer(
      "Prints the result line of every record that passes all four criteria, in ascending BIN "
      "order, the records of an eight-digit table beside the database after the record of their "
      "first six digits. A criterion \"All\" (exactly so) accepts every record. --brand matches "
      "when its "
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
