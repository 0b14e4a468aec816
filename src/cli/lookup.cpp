#include "cli/lookup.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/common.h"
#include "cli/input.h"
#include "cli/output.h"
#include "data/bin_database.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "data/errors.h"
#include "data/file_writer.h"
#include "data/json_text.h"
#include "data/ordered_chunks.h"
#include "import/csv_enrich.h"

namespace dravello::cli {
namespace {

// Input bytes per chunk of a lookup, and the output a thread collects before it writes.
constexpr size_t kLookupChunkBytes = size_t{64} << 10;
constexpr size_t kOutputBytes = size_t{512} << 10;
// The room an output text is given at the start: what it holds before it writes, and a little
// more for the lines that pass that bound (a longer line grows the text).
constexpr size_t kOutputRoom = kOutputBytes + (size_t{16} << 10);

LookupOptions parsed;  // what the command line gave
CLI::Option* not_found_option = nullptr;
std::string format = "line";

}  // namespace

int Lookup(const LookupOptions& options, std::FILE* out, std::FILE* err) {
  if (!CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  const DatabasePtr db = LoadDatabaseAndBrandIndex(options.db, err);
  if (!db) return kExitLoadError;

  // The input is read piece by piece as the lookup goes on. With a not-found file it is read
  // whole before that file is created, so that the file may be the input, whatever way it is
  // written.
  InputReader input;
  if (!input.Open(options.input, err)) return kExitFailure;
  if (options.write_not_found) {
    input.ReadAll();
    if (input.Failed(err)) return kExitFailure;
  } else {
    input.CutLongLines();  // a line counts only by its key
  }

  // The not-found file is written beside itself and replaces the old one only when complete.
  FileWriter not_found_file;
  if (options.write_not_found && !not_found_file.Open(options.not_found)) {
    PrintError(err, FileCreateError(options.not_found, not_found_file.reason()).what());
    return kExitFailure;
  }

  const BrandIndex& brands = BuildBrandIndex();
  OutputBuffer found(out);
  const bool keep_not_found = options.write_not_found;
  // Chunks of lines are matched and formatted on several threads; their output is written in
  // input order, a chunk's at its end or whenever it holds much. A file is read by offset, each
  // piece by the thread that handles it; other inputs piece by piece as they are taken.
  const unsigned threads = LoadThreadsOfMachine();
  std::vector<InputReader::Piece> pieces(threads);  // each thread's piece, its buffer reused
  // The pieces' rooms are taken here, as the outputs' are (ForEachChunkInOrder).
  for (InputReader::Piece& piece : pieces)
    InputReader::GiveRoom(kLookupChunkBytes, &piece);
  ForEachChunkInOrder(
      threads, {kOutputRoom, keep_not_found ? kOutputRoom : 0},
      [&](unsigned k) { return input.Take(kLookupChunkBytes, &pieces[k]); },
      [&](unsigned k, ChunkOutput& output, ChunkTurn& turn) {
        input.Read(&pieces[k]);
        const std::string_view chunk = pieces[k].lines;  // not changed until the next take
        ChunkText& lines_not_found = output[1];
        std::string json_object;  // with json, the object of one line
        LinesInPlace found_lines(&output[0]);
        // Lines are matched in small batches whose memory is fetched in steps ahead of use:
        // the slots of the batch's BINs, then their records, then the records' texts and brand
        // groups. Slots, records and texts lie scattered over the store, and waiting for each in
        // turn would cost most of the time.
        constexpr size_t kBatch = 32;
        std::string_view lines[kBatch];
        int64_t values[kBatch];
        BulkMatch matches[kBatch];
        size_t pending = 0;
        const BinStore& store = db->Store();
        auto flush_batch = [&] {
          for (size_t i = 0; i < pending; ++i) {
            matches[i] = MatchBulkValue(store, values[i]);
            if (matches[i].record != nullptr) __builtin_prefetch(matches[i].record);
          }
          for (size_t i = 0; i < pending; ++i) {
            if (matches[i].record == nullptr) continue;
            __builtin_prefetch(matches[i].record->Brand().data());
            brands.Prefetch(values[i]);
          }
          for (size_t i = 0; i < pending && options.json; ++i) {
            if (matches[i].outcome == BulkOutcome::kSkipped) continue;
            const bool hit = matches[i].outcome == BulkOutcome::kFound;
            std::string& object = json_object;
            object.assign("{\"input\":");
            AppendJsonString(lines[i], &object);
            object.append(hit ? ",\"found\":true," : ",\"found\":false,");
            importer::AppendJsonResultMembers(hit ? matches[i].record : nullptr,
                                              brands.GroupOfValue(values[i]), &object);
            object.append("}\n");
            output[0].Append(object);
            if (!hit && keep_not_found) {
              lines_not_found.Append(lines[i]);
              lines_not_found.Append('\n');
            }
          }
          for (size_t i = 0; i < pending && !options.json; ++i) {
            if (matches[i].outcome == BulkOutcome::kFound) {
              // A record found at a value was stored there: its Bin reads as that value.
              found_lines.AppendRecordLine(*matches[i].record, brands.GroupOfValue(values[i]));
            } else if (matches[i].outcome == BulkOutcome::kNotFound && keep_not_found) {
              lines_not_found.Append(lines[i]);
              lines_not_found.Append('\n');
            }
          }
          pending = 0;
          if (options.json) {
            if (output[0].size() >= kOutputBytes || lines_not_found.size() >= kOutputBytes) {
              turn.Flush();
            }
            return;
          }
          if (found_lines.used() >= kOutputBytes || lines_not_found.size() >= kOutputBytes) {
            found_lines.Flush(&turn);
          }
        };
        ForEachLine(chunk, [&](size_t begin, size_t end) {
          lines[pending] = chunk.substr(begin, end - begin);
          values[pending] = BulkLineValue(lines[pending]);
          store.PrefetchSlot(values[pending]);
          if (++pending == kBatch) flush_batch();
        });
        flush_batch();
        if (!options.json) found_lines.Cut();
      },
      [&](size_t chunk, const ChunkOutput& output) {
        // The pieces after the one that ended the input (at a NUL or a failed read) hold no part
        // of it. A piece's work ends before anything after it is written, so its end is known
        // here.
        if (chunk > input.EndedAt()) return;
        found.Write(output[0].view());
        if (keep_not_found) not_found_file.Append(output[1].view());  // a failure shows at Commit
      });

  // A read that failed halfway ends the command as a failed input: the not-found file stays as
  // it was.
  if (input.Failed(err)) return kExitFailure;
  bool ok = FinishOutput(&found, kStandardOutput, err);
  if (keep_not_found && !not_found_file.Commit()) {
    PrintError(err,
               "Cannot write to file \"" + options.not_found + "\". " + not_found_file.reason());
    ok = false;
  }
  return ok ? kExitOk : kExitFailure;
}

void AddLookup(CLI::App* cmd) {
  cmd->description("Look up BINs or card numbers");
  cmd->footer(
      "Each input line is looked up by its first six characters (upper-cased, after blanks and "
      "control characters at both ends are removed). The result line of each BIN found goes to "
      "standard output; each line not found goes, exactly as read, to OUT. Blank lines go "
      "nowhere; input order is kept. Lines end at CR LF, LF or CR; a NUL byte ends the input. "
      "Only BINs from 200000 to 999999 are found.\n" +
      std::string(kExitStatusHelp));
  cmd->add_option("--db", parsed.db, "Database file")->required()->type_name("FILE");
  not_found_option =
      cmd->add_option("--not-found", parsed.not_found,
                      "Write the lines not found to OUT (created, or replaced once complete)")
          ->type_name("OUT");
  cmd->add_option("--format", format,
                  "line (the default): the result line of each BIN found; json: JSON Lines, an "
                  "object for each line that is not blank, found or not")
      ->check(CLI::IsMember({"line", "json"}))
      ->type_name("line|json");
  cmd->add_option("INPUT", parsed.input, "Input file; standard input when absent or -")
      ->type_name("");
}

int RunLookup(std::FILE* out, std::FILE* err) {
  parsed.write_not_found = not_found_option->count() > 0;
  parsed.json = format == "json";
  return Lookup(parsed, out, err);
}

}  // namespace dravello::cli
