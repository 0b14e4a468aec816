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
#include "data/ordered_chunks.h"
#include "data/result_line.h"

namespace dravello::cli {
namespace {

// Input bytes per chunk of a lookup, and the output a thread collects before it writes.
constexpr size_t kLookupChunkBytes = size_t{64} << 10;
constexpr size_t kOutputBytes = size_t{512} << 10;

// Cuts the next chunk off the front of *text: about kLookupChunkBytes that end just after a line
// feed, or all that is left. Splitting a chunk with ForEachLine gives the same lines as splitting
// the whole text: a line feed always ends a line, and a CR LF pair is never cut.
std::string_view NextChunk(std::string_view* text) {
  size_t end = text->size();
  if (end > kLookupChunkBytes) {
    const void* lf = std::memchr(text->data() + kLookupChunkBytes, '\n', end - kLookupChunkBytes);
    if (lf != nullptr) end = static_cast<size_t>(static_cast<const char*>(lf) - text->data()) + 1;
  }
  const std::string_view chunk = text->substr(0, end);
  text->remove_prefix(end);
  return chunk;
}

// What one thread of a lookup holds: the chunk it works on and its output so far, both reused
// chunk after chunk.
struct LookupThread {
  std::string_view chunk;
  std::string found;
  std::string not_found;
};

LookupOptions parsed;  // what the command line gave
CLI::Option* not_found_option = nullptr;

}  // namespace

int Lookup(const LookupOptions& options, std::FILE* out, std::FILE* err) {
  const DatabasePtr db = LoadDatabase(options.db, err);
  if (!db) return kExitLoadError;

  // The whole input is read before the not-found file is created, so that file may be the input.
  std::string input;
  if (!ReadInput(options.input, &input, err)) return kExitFailure;

  // The not-found file is written beside itself and replaces the old one only when complete.
  FileWriter not_found_file;
  if (options.write_not_found && !not_found_file.Open(options.not_found)) {
    PrintError(err,
               FileCreateError(options.not_found, std::strerror(not_found_file.error())).what());
    return kExitFailure;
  }

  const BrandIndex& brands = BuildBrandIndex();
  OutputBuffer found(out);
  const bool keep_not_found = options.write_not_found;
  // A NUL ends the input.
  std::string_view rest = input;
  if (const void* nul = std::memchr(rest.data(), '\0', rest.size())) {
    rest = rest.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - rest.data()));
  }
  // Chunks of lines are matched and formatted on several threads; each thread writes its output,
  // in input order, whenever it holds much or its chunk ends.
  const unsigned threads = static_cast<unsigned>(
      std::min<size_t>(LoadThreadsOfMachine(), rest.size() / kLookupChunkBytes + 1));
  std::vector<LookupThread> state(threads);
  for (LookupThread& t : state) {
    t.found.reserve(kOutputBytes + 4096);
    if (keep_not_found) t.not_found.reserve(kOutputBytes + 4096);
  }
  ForEachChunkInOrder(
      threads,
      [&](unsigned k) {
        if (rest.empty()) return false;
        state[k].chunk = NextChunk(&rest);
        return true;
      },
      [&](unsigned k, ChunkTurn& turn) {
        LookupThread& t = state[k];
        const std::string_view chunk = t.chunk;
        bool write = true;  // false once an earlier chunk failed
        auto hand_on = [&] {
          write = write && turn.Wait();
          if (write) {
            found.Write(t.found);
            if (keep_not_found) not_found_file.Append(t.not_found);  // a failure shows at Commit
          }
          t.found.clear();
          t.not_found.clear();
        };
        // Lines are matched in small batches, and the texts of a batch's records fetched ahead
        // of formatting: the records lie scattered over the store, and waiting for each in turn
        // would cost most of the time.
        constexpr size_t kBatch = 16;
        std::string_view lines[kBatch];
        BulkMatch matches[kBatch];
        size_t pending = 0;
        auto flush_batch = [&] {
          for (size_t i = 0; i < pending; ++i) {
            if (matches[i].record != nullptr) __builtin_prefetch(matches[i].record->Brand().data());
          }
          for (size_t i = 0; i < pending; ++i) {
            if (matches[i].outcome == BulkOutcome::kFound) {
              AppendRecordLine(*matches[i].record, brands, &t.found);
              t.found.push_back('\n');
            } else if (matches[i].outcome == BulkOutcome::kNotFound && keep_not_found) {
              t.not_found.append(lines[i]);
              t.not_found.push_back('\n');
            }
          }
          pending = 0;
          if (t.found.size() >= kOutputBytes || t.not_found.size() >= kOutputBytes) hand_on();
        };
        ForEachLine(chunk, [&](size_t begin, size_t end) {
          lines[pending] = chunk.substr(begin, end - begin);
          matches[pending] = MatchBulkLine(db->Store(), lines[pending]);
          if (matches[pending].record != nullptr) __builtin_prefetch(matches[pending].record);
          if (++pending == kBatch) flush_batch();
        });
        flush_batch();
        hand_on();
      });

  bool ok = FinishOutput(&found, kStandardOutput, err);
  if (keep_not_found && !not_found_file.Commit()) {
    PrintError(err, "Cannot write to file \"" + options.not_found + "\". " +
                        std::strerror(not_found_file.error()));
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
  cmd->add_option("INPUT", parsed.input, "Input file; standard input when absent or -")
      ->type_name("");
}

int RunLookup(std::FILE* out, std::FILE* err) {
  parsed.write_not_found = not_found_option->count() > 0;
  return Lookup(parsed, out, err);
}

}  // namespace dravello::cli
