#include "cli/lookup.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/common.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "data/errors.h"
#include "data/file_writer.h"
#include "data/result_line.h"

namespace dravello::cli {
namespace {

// Input bytes per chunk of a lookup.
constexpr size_t kLookupChunkBytes = size_t{256} << 10;

// Splits text, up to its first NUL (which ends the text), into chunks of about
// kLookupChunkBytes that end just after a line feed or at the end. Splitting a chunk with
// ForEachLine gives the same lines as splitting the whole text: a line feed always ends a line,
// and a CR LF pair is never cut.
std::vector<std::string_view> SplitAtLineBreaks(std::string_view text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  if (nul != nullptr) text = text.substr(0, static_cast<const char*>(nul) - text.data());
  std::vector<std::string_view> chunks;
  while (!text.empty()) {
    size_t end = text.size();
    if (end > kLookupChunkBytes) {
      const void* lf = std::memchr(text.data() + kLookupChunkBytes, '\n', end - kLookupChunkBytes);
      if (lf != nullptr) end = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    chunks.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return chunks;
}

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
    PrintError(err, FileCreateError(options.not_found, not_found_file.reason()).what());
    return kExitFailure;
  }

  const BrandIndex& brands = BuildBrandIndex();
  OutputBuffer found(out);
  const bool keep_not_found = options.write_not_found;
  const std::vector<std::string_view> chunks = SplitAtLineBreaks(input);
  ForEachChunkInOrder(
      chunks.size(), 2,
      [&](size_t i, std::vector<std::string>* parts) {
        const std::string_view chunk = chunks[i];
        std::string& found_lines = (*parts)[0];
        std::string& lines_not_found = (*parts)[1];
        // Lines are matched in small batches, and the texts of a batch's records fetched ahead
        // of formatting: the records lie scattered over the store, and waiting for each in turn
        // would cost most of the time.
        constexpr size_t kBatch = 16;
        std::string_view lines[kBatch];
        BulkMatch matches[kBatch];
        size_t pending = 0;
        auto flush_batch = [&] {
          for (size_t k = 0; k < pending; ++k) {
            if (matches[k].record != nullptr) __builtin_prefetch(matches[k].record->Brand().data());
          }
          for (size_t k = 0; k < pending; ++k) {
            if (matches[k].outcome == BulkOutcome::kFound) {
              AppendRecordLine(*matches[k].record, brands, &found_lines);
              found_lines.push_back('\n');
            } else if (matches[k].outcome == BulkOutcome::kNotFound && keep_not_found) {
              lines_not_found.append(lines[k]);
              lines_not_found.push_back('\n');
            }
          }
          pending = 0;
        };
        ForEachLine(chunk, [&](size_t begin, size_t end) {
          lines[pending] = chunk.substr(begin, end - begin);
          matches[pending] = MatchBulkLine(db->Store(), lines[pending]);
          if (matches[pending].record != nullptr) __builtin_prefetch(matches[pending].record);
          if (++pending == kBatch) flush_batch();
        });
        flush_batch();
      },
      [&](const std::vector<std::string>& parts) {
        found.Write(parts[0]);
        if (keep_not_found) not_found_file.Append(parts[1]);  // a failure shows at Commit
      });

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
  cmd->add_option("INPUT", parsed.input, "Input file; standard input when absent or -")
      ->type_name("");
}

int RunLookup(std::FILE* out, std::FILE* err) {
  parsed.write_not_found = not_found_option->count() > 0;
  return Lookup(parsed, out, err);
}

}  // namespace dravello::cli
