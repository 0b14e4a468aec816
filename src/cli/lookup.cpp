#include "cli/lookup.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/file_writer.h"
#include "base/ordered_chunks.h"
#include "cli/common.h"
#include "cli/input.h"
#include "cli/output.h"
#include "data/bin_database.h"
#include "data/brand_index.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "data/json_text.h"
#include "import/csv_enrich.h"

namespace dravello::cli {
namespace {

// Input bytes per chunk of a lookup, and the output a thread collects before it writes: a chunk
// gives 30-60 KB of lines, seldom more.
constexpr size_t kLookupChunkBytes = size_t{16} << 10;
constexpr size_t kOutputBytes = size_t{128} << 10;
// The room an output text is given at the start: what it holds before it writes, and a little
// more for the lines that pass that bound (a longer line grows the text).
constexpr size_t kOutputRoom = kOutputBytes + (size_t{16} << 10);
// Outputs a thread may hold while it waits for an earlier chunk's: a chunk's output is small, and
// four let a thread run on past a slow chunk (the real data's lookup 8% faster than with two).
constexpr size_t kHeldOutputs = 4;

LookupOptions parsed;  // what the command line gave
CLI::Option* not_found_option = nullptr;
std::string format = "line";

// What the lookup of every chunk shares.
struct LookupContext {
  const BinStore& store;
  const EightDigitTable& table;  // looked up first, by a line's first eight digits
  const BrandIndex& brands;
  bool json;            // JSON Lines, not result lines
  bool keep_not_found;  // the lines not found are written to a file
};

// Looks up the lines of one chunk, given one by one, and formats what they give into the chunk's
// output: output[0] the results, output[1] the lines not found (with keep_not_found), each line
// as read with an LF. Lines are matched in small batches whose memory is fetched in steps ahead
// of use: the slots of the batch's BINs, then their records, then the records' texts and brand
// groups. Slots, records and texts lie scattered over the store, and waiting for each in turn
// would cost most of the time. The output is written at its turn whenever it holds much.
class ChunkLookup {
 public:
  ChunkLookup(const LookupContext& context, ChunkOutput& output, ChunkTurn& turn)
      : context_(context),
        output_(output),
        turn_(turn),
        lines_not_found_(output[1]),
        found_lines_(&output[0]) {}

  // Takes the next line; the view must last until Finish.
  void Add(std::string_view line) {
    lines_[pending_] = line;
    values_[pending_] = BulkLineValue(line);
    context_.store.PrefetchSlot(values_[pending_]);
    context_.table.PrefetchPrefix(values_[pending_]);
    if (++pending_ == kBatch) FlushBatch();
  }
  // Handles the lines still held; the chunk's output is then complete.
  void Finish() {
    FlushBatch();
    if (!context_.json) found_lines_.Cut();
  }

 private:
  static constexpr size_t kBatch = 32;

  // Matches the batch's lines and appends their output, then writes it if it holds much.
  void FlushBatch() {
    MatchBatch();
    if (context_.json) {
      AppendJson();
    } else {
      AppendLines();
    }
    pending_ = 0;
    WriteIfFull();
  }
  // Finds the record of each line's value into matches_ and fetches what its output reads.
  void MatchBatch() {
    for (size_t i = 0; i < pending_; ++i) {
      matches_[i] = MatchCardValue(context_.store, context_.table, lines_[i], values_[i]);
      if (matches_[i].record != nullptr) {
        // Both ends: a record may lie across two cache lines.
        const char* const record = reinterpret_cast<const char*>(matches_[i].record);
        __builtin_prefetch(record);
        __builtin_prefetch(record + sizeof(BinRecord) - 1);
      }
    }
    for (size_t i = 0; i < pending_; ++i) {
      if (matches_[i].record == nullptr) continue;
      __builtin_prefetch(matches_[i].record->Brand().data());
      context_.brands.Prefetch(values_[i]);
    }
  }
  // An object for each line that is not blank, found or not.
  void AppendJson() {
    for (size_t i = 0; i < pending_; ++i) {
      if (matches_[i].outcome == BulkOutcome::kSkipped) continue;
      const bool hit = matches_[i].outcome == BulkOutcome::kFound;
      std::string& object = json_object_;
      object.assign("{\"input\":");
      AppendJsonString(lines_[i], &object);
      object.append(hit ? ",\"found\":true," : ",\"found\":false,");
      importer::AppendJsonResultMembers(hit ? matches_[i].record : nullptr,
                                        context_.brands.GroupOfValue(values_[i]), &object);
      object.append("}\n");
      output_[0].Append(object);
      if (!hit && context_.keep_not_found) AppendNotFound(lines_[i]);
    }
  }
  // The result line of each line found.
  void AppendLines() {
    for (size_t i = 0; i < pending_; ++i) {
      if (matches_[i].outcome == BulkOutcome::kFound) {
        // A record found at a value was stored there, or at an eight-digit key of that prefix:
        // its brand group is the value's.
        found_lines_.AppendRecordLine(*matches_[i].record,
                                      context_.brands.GroupOfValue(values_[i]));
      } else if (matches_[i].outcome == BulkOutcome::kNotFound && context_.keep_not_found) {
        AppendNotFound(lines_[i]);
      }
    }
  }
  void AppendNotFound(std::string_view line) {
    lines_not_found_.Append(line);
    lines_not_found_.Append('\n');
  }
  void WriteIfFull() {
    if (context_.json) {
      if (output_[0].size() >= kOutputBytes || lines_not_found_.size() >= kOutputBytes) {
        turn_.Flush();
      }
      return;
    }
    if (found_lines_.used() >= kOutputBytes || lines_not_found_.size() >= kOutputBytes) {
      found_lines_.Flush(&turn_);
    }
  }

  const LookupContext& context_;
  ChunkOutput& output_;
  ChunkTurn& turn_;
  ChunkText& lines_not_found_;
  LinesInPlace found_lines_;
  std::string json_object_;  // with json, the object of one line
  std::string_view lines_[kBatch];
  int64_t values_[kBatch];
  BulkMatch matches_[kBatch];
  size_t pending_ = 0;
};

// Opens the input and, with a not-found file, reads the input whole and then creates the file,
// so that the file may be the input, whatever way it is written; else the input is read piece by
// piece as the lookup goes on. The not-found file is written beside itself and replaces the old
// one only when complete. False, the error printed, when either fails.
bool OpenLookupFiles(const LookupOptions& options, InputReader* input, FileWriter* not_found_file,
                     std::FILE* err) {
  if (!input->Open(options.input, err)) return false;
  if (!options.write_not_found) {
    input->CutLongLines();  // a line counts only by its key
    return true;
  }
  input->ReadAll();
  if (input->Failed(err)) return false;
  if (!not_found_file->Open(options.not_found)) {
    PrintError(err, FileCreateError(options.not_found, not_found_file->reason()).what());
    return false;
  }
  return true;
}

// Looks up every line of the input, writing the results to found and the lines not found to
// not_found_file (with keep_not_found). Chunks of lines are matched and formatted on several
// threads; their output is written in input order, a chunk's at its end or whenever it holds
// much. A file is read by offset, each piece by the thread that handles it; other inputs piece by
// piece as they are taken.
void LookUpLines(const LookupContext& context, InputReader& input, OutputBuffer& found,
                 FileWriter& not_found_file) {
  const unsigned threads = LoadThreadsOfMachine();
  std::vector<InputReader::Piece> pieces(threads);  // each thread's piece, its buffer reused
  // The pieces' rooms are taken here, as the outputs' are (ForEachChunkInOrder).
  for (InputReader::Piece& piece : pieces)
    InputReader::GiveRoom(kLookupChunkBytes, &piece);
  ForEachChunkInOrder(
      threads, {kOutputRoom, context.keep_not_found ? kOutputRoom : 0},
      [&](unsigned k) { return input.Take(kLookupChunkBytes, &pieces[k]); },
      [&](unsigned k, ChunkOutput& output, ChunkTurn& turn) {
        input.Read(&pieces[k]);
        const std::string_view chunk = pieces[k].lines;  // not changed until the next take
        ChunkLookup lookup(context, output, turn);
        ForEachLine(
            chunk, [&](size_t begin, size_t end) { lookup.Add(chunk.substr(begin, end - begin)); });
        lookup.Finish();
      },
      [&](size_t chunk, const ChunkOutput& output) {
        // The pieces after the one that ended the input (at a NUL or a failed read) hold no part
        // of it. A piece's work ends before anything after it is written, so its end is known
        // here.
        if (chunk > input.EndedAt()) return;
        found.Write(output[0].view());
        if (context.keep_not_found) {
          not_found_file.Append(output[1].view());  // a failure shows at Commit
        }
      },
      kHeldOutputs);
}

}  // namespace

int Lookup(const LookupOptions& options, std::FILE* out, std::FILE* err) {
  if (!CanWriteTo(out, kStandardOutput, err)) return kExitFailure;
  const DatabasePtr db = LoadDatabaseAndBrandIndex(options.db, err);
  if (!db) return kExitLoadError;
  InputReader input;
  FileWriter not_found_file;
  if (!OpenLookupFiles(options, &input, &not_found_file, err)) return kExitFailure;

  OutputBuffer found(out);
  const bool keep_not_found = options.write_not_found;
  LookUpLines({db->Store(), db->Table(), BuildBrandIndex(), options.json, keep_not_found}, input,
              found, not_found_file);

  // A read that failed halfway ends the command as a failed input: the not-found file stays as
  // it was.
  if (input.Failed(err)) return kExitFailure;
  bool ok = FinishOutput(&found, kStandardOutput, err);
  if (keep_not_found && !not_found_file.Commit()) {
    PrintError(err, FileWriteErrorText(options.not_found, not_found_file.reason()));
    ok = false;
  }
  return ok ? kExitOk : kExitFailure;
}

void AddLookup(CLI::App* cmd) {
  cmd->description("Look up BINs or card numbers");
  cmd->footer(
      "Each input line is looked up by its first six characters (upper-cased, after blanks and "
      "control characters at both ends are removed); when the database has an eight-digit table "
      "beside it (FILE.8.csv for FILE.csv), a line whose first eight characters are digits naming "
      "one of its keys is found with that key's record first. The result line of each BIN found "
      "goes to "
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
