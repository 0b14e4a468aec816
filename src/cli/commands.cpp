#include "cli/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/input.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "data/bin_database.h"
#include "data/bin_loader.h"
#include "data/bin_store.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "data/errors.h"
#include "data/file_writer.h"
#include "data/parallel_loader.h"
#include "data/result_line.h"
#include "data/type_lists.h"

namespace dravello::cli {
namespace {

bool leave_database_at_end = false;

// Frees a database, or, when the process is about to end, leaves it to the system, which takes
// its memory back at once; the databases left stay reachable.
struct DatabaseDeleter {
  void operator()(BinDatabase* db) const {
    if (!leave_database_at_end) {
      delete db;
      return;
    }
    static std::vector<BinDatabase*>* const left = new std::vector<BinDatabase*>;
    left->push_back(db);
  }
};
using DatabasePtr = std::unique_ptr<BinDatabase, DatabaseDeleter>;

// Loads path into a new Database as the program's start-up load does (an empty store first),
// with the result of LoadBinFile, on several threads. Returns nullptr after writing the loader's
// message to err.
DatabasePtr LoadDatabase(const std::string& path, std::FILE* err) {
  try {
    auto db = std::make_unique<BinDatabase>();  // a new store is empty
    // No command reads the lines after the load, so they are not kept.
    db->Load(path, DatabaseLoadOptions{.threads = LoadThreadsOfMachine(), .keep_lines = false});
    return DatabasePtr(db.release());
  } catch (const RangeError& e) {
    PrintError(err, RangeErrorText(e, path));
  } catch (const std::bad_alloc&) {
    PrintError(err, "Out of memory");
  } catch (const std::exception& e) {
    PrintError(err, e.what());
  }
  return nullptr;
}

// Finishes an output; on a failed write reports it, naming the destination, and returns false.
bool FinishOutput(OutputBuffer* output, std::string_view destination, std::FILE* err) {
  const int error = output->Finish();
  if (error == 0) return true;
  PrintError(err, "Cannot write to " + std::string(destination) + ". " + std::strerror(error));
  return false;
}

constexpr std::string_view kStandardOutput = "standard output";

// Input bytes per chunk of a lookup, and BIN values per chunk of a filter scan.
constexpr size_t kLookupChunkBytes = size_t{256} << 10;
constexpr int64_t kFilterChunkBins = 16384;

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

}  // namespace

void LeaveDatabaseAtEnd(bool leave) {
  leave_database_at_end = leave;
}

int RunLookup(const LookupOptions& options, std::FILE* out, std::FILE* err) {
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
    PrintError(err, "Cannot write to file \"" + options.not_found + "\". " +
                        std::strerror(not_found_file.error()));
    ok = false;
  }
  return ok ? kExitOk : kExitFailure;
}

int RunFilter(const FilterOptions& options, std::FILE* out, std::FILE* err) {
  const DatabasePtr db = LoadDatabase(options.db, err);
  if (!db) return kExitLoadError;

  const FilterMatcher matcher(options.criteria);
  const BrandIndex& brands = BuildBrandIndex();
  const BinStore& store = db->Store();
  OutputBuffer output(out);
  // The scan of the Filter page: every slot from LowestBin to HighestBin in ascending order, each
  // record tested by the page's criteria (FilterMatcher, the test of SearchFilter), each match
  // written as its result line. Stretches of BINs are formatted in parallel, written in order.
  const int64_t first = std::max<int64_t>(store.LowestBin(), 0);
  const int64_t last = std::min<int64_t>(store.HighestBin(), BinStore::kSlotCount - 1);
  const size_t chunk_count =
      last < first ? 0 : static_cast<size_t>((last - first) / kFilterChunkBins + 1);
  ForEachChunkInOrder(
      chunk_count, 1,
      [&](size_t i, std::vector<std::string>* parts) {
        std::string& lines = (*parts)[0];
        const int64_t begin = first + static_cast<int64_t>(i) * kFilterChunkBins;
        const int64_t end = std::min(begin + kFilterChunkBins - 1, last);
        for (int64_t b = begin; b <= end; ++b) {
          const BinRecord* record = store.RecordAt(b);
          if (record == nullptr || !matcher.Matches(*record)) continue;
          AppendRecordLine(*record, brands, &lines);
          lines.push_back('\n');
        }
      },
      [&](const std::vector<std::string>& parts) { output.Write(parts[0]); });
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

int RunTypes(const TypesOptions& options, std::FILE* out, std::FILE* err) {
  const DatabasePtr db = LoadDatabase(options.db, err);
  if (!db) return kExitLoadError;

  TypeLists lists = CollectTypeLists(db->Store(), options.brand);
  OutputBuffer output(out);
  for (const std::string& entry : SortedForSelector(std::move(lists.type1))) {
    output.Append("TYPE1;");
    output.AppendLine(entry);
  }
  for (const std::string& entry : SortedForSelector(std::move(lists.type2))) {
    output.Append("TYPE2;");
    output.AppendLine(entry);
  }
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

int RunBrand(const std::vector<std::string>& bin_texts, std::FILE* out, std::FILE* err) {
  OutputBuffer output(out);
  for (const std::string& text : bin_texts) {
    const BrandGroup& group = LookupBrandGroup(text);
    output.Append(text);
    for (const std::string* field : {&group.Brand, &group.Column3, &group.Type1, &group.Type2}) {
      output.Append(';');
      output.Append(*field);
    }
    output.Append('\n');
    output.MaybeFlush();
  }
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

int RunStats(const std::string& db_path, std::FILE* out, std::FILE* err) {
  const DatabasePtr db = LoadDatabase(db_path, err);
  if (!db) return kExitLoadError;

  OutputBuffer output(out);
  output.AppendLine("lines=" + std::to_string(db->LineCount()));
  output.AppendLine("records=" + std::to_string(db->Store().RecordCount()));
  output.AppendLine("lowest=" + std::to_string(db->Store().LowestBin()));
  output.AppendLine("highest=" + std::to_string(db->Store().HighestBin()));
  return FinishOutput(&output, kStandardOutput, err) ? kExitOk : kExitFailure;
}

}  // namespace dravello::cli
