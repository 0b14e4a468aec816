// The parse of one piece of a database text into records, written once for every bulk load.
#ifndef DRAVELLO_DATA_INTERNAL_PIECE_PARSER_H_
#define DRAVELLO_DATA_INTERNAL_PIECE_PARSER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "data/bin_loader.h"
#include "data/bin_record.h"
#include "data/bin_store.h"
#include "data/display_list.h"
#include "data/internal/shared_texts.h"
#include "data/internal/text_room.h"

namespace dravello {

// A line, blanks and controls removed at both ends, cut in two: its first seven characters
// (the BIN text and the character after it) and the rest, which alone decides the record's
// texts. Lines of one BIN run often agree in the rest.
struct LineParts {
  std::string_view head;
  std::string_view rest;
};
LineParts SplitLine(std::string_view line);

// The rests (see LineParts) of the last few records of a piece whose texts were new to it, and
// those texts, the latest used first: the lines of one issuer's run often take turns at a few
// card types, so a line's rest is most often one of these. The rests point into the piece's text.
class RecentRests {
 public:
  static constexpr size_t kSize = 4;

  // The texts of a record of the piece whose line had this rest, now the latest used; null if
  // none of the kept ones had it.
  const char* Find(std::string_view rest) {
    for (size_t i = 0; i < count_; ++i) {
      if (rests_[i] != rest) continue;
      const char* texts = texts_[i];
      for (; i > 0; --i) {
        rests_[i] = rests_[i - 1];
        texts_[i] = texts_[i - 1];
      }
      rests_[0] = rest;
      texts_[0] = texts;
      return texts;
    }
    return nullptr;
  }
  // Keeps rest and its texts as the latest used, in place of the one used longest ago.
  void Add(std::string_view rest, const char* texts) {
    count_ = std::min(count_ + 1, kSize);
    for (size_t i = count_ - 1; i > 0; --i) {
      rests_[i] = rests_[i - 1];
      texts_[i] = texts_[i - 1];
    }
    rests_[0] = rest;
    texts_[0] = texts;
  }
  // The texts latest used, or null.
  const char* Latest() const { return count_ == 0 ? nullptr : texts_[0]; }

 private:
  std::array<std::string_view, kSize> rests_;
  std::array<const char*, kSize> texts_{};
  size_t count_ = 0;
};

// A line cut by SplitLine, and its BIN value as RecordLineValue reads it (0: no record line).
struct RecordLineParts {
  LineParts parts;
  int64_t value;
  bool six_digits;  // the BIN text is six decimal digits
};
RecordLineParts SplitRecordLine(std::string_view line);

// The BIN text of a record line cut by SplitRecordLine: at most its first six characters, in
// capitals. Returns its length.
size_t HeadBinText(const RecordLineParts& line, char* bin);

// What a piece's lines asked of the set of texts: calls of Share, and those that found texts
// stored before.
struct SetUse {
  size_t calls = 0;
  size_t found = 0;
};

// Writes the texts of a record line at out (room for the header, the line and the slack) and
// returns the texts the record is to point at: last_text when they equal the record's before, else
// the same texts stored earlier (through shared, unless it is null or no longer worthwhile; *use
// counts what it asked), else out itself. *taken is what the texts then occupy at out (0 unless
// they are out's); bin gets the BIN text and *bin_length its length.
const char* WriteOwnTexts(std::string_view line, char* out, const char* last_text,
                          SharedTexts* shared, char* bin, size_t* bin_length, size_t* taken,
                          SetUse* use);

// Bytes that the parser may read past the end of each line it is given (their values unused).
inline constexpr size_t kReadablePastLine = 64;

// Calls line(begin, end) with the offsets in text of each line of text's bytes [begin, end), in
// order (ForEachLine's lines).
template <typename Line>
void ForEachLineIn(const char* text, size_t begin, size_t end, Line&& line) {
  using Call = std::remove_reference_t<Line>;
  struct Context {
    size_t offset;
    Call* line;
  } context{begin, &line};
  ScanLines(
      std::string_view(text + begin, end - begin),
      [](void* c, const size_t* pairs, size_t count) {
        const Context& ctx = *static_cast<Context*>(c);
        for (size_t k = 0; k < count; ++k)
          (*ctx.line)(ctx.offset + pairs[2 * k], ctx.offset + pairs[2 * k + 1]);
      },
      &context);
}

// Parses the lines of text's bytes [begin, end), whole lines with kReadablePastLine readable
// bytes after each,
// into records, telling sink of each step:
//   sink.Line(begin, end)     every line, in order;
//   sink.Storing()            after Line: false when the line is not to be parsed;
//   sink.BadLine(index)       a line (index counted from 0 in the piece) whose BIN lies outside
//                             1 to 999,999;
//   sink.Wanted(v, begin)     a record line of BIN v: false when it is not to be stored;
//   sink.Room(n)              room for n bytes of texts, or null to
//                             stop (Storing is then false);
//   sink.Took(n)              the room's first n bytes are taken;
//   sink.Record(v, texts, bin) the record: its texts (sink's, or a record's before it) and its
//                             BIN text;
//   sink.Shared()             the set of the load's texts, or null.
// Lines whose texts after the BIN are those of one of the last few records with texts of their
// own take those texts without being split.
template <typename Sink>
void ParsePieceLines(const char* text, size_t begin, size_t end, Sink& sink) {
  RecentRests recent;
  SharedTexts* const shared = sink.Shared();
  SetUse use;
  size_t index = 0;
  ForEachLineIn(text, begin, end, [&](size_t line_begin, size_t line_end) {
    const size_t line_index = index++;
    sink.Line(line_begin, line_end);
    if (!sink.Storing()) return;
    const std::string_view line(text + line_begin, line_end - line_begin);
    const RecordLineParts record_line = SplitRecordLine(line);
    const int64_t value = record_line.value;
    if (value == 0) return;
    if (value < 1 || value >= BinStore::kSlotCount) return sink.BadLine(line_index);
    const int32_t v = static_cast<int32_t>(value);
    if (!sink.Wanted(v, line_begin)) return;
    char bin[6];
    size_t bin_length;
    const char* texts = recent.Find(record_line.parts.rest);
    if (texts != nullptr) {
      // A rest seen a few records before: the same texts, and only the BIN text to take.
      bin_length = HeadBinText(record_line, bin);
    } else {
      char* const out = sink.Room(kRecordTextsHeader + line.size() + kRecordTextSlack);
      if (out == nullptr) return;
      size_t taken;
      texts = WriteOwnTexts(line, out, recent.Latest(), shared, bin, &bin_length, &taken, &use);
      sink.Took(taken);
      recent.Add(record_line.parts.rest, texts);
    }
    sink.Record(v, texts, std::string_view(bin, bin_length));
  });
  if (shared != nullptr && use.calls != 0) shared->Report(use.calls, use.found);
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_INTERNAL_PIECE_PARSER_H_
