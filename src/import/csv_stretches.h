// A CSV text read in stretches of whole rows, for rows to be read on several threads at once.
#ifndef DRAVELLO_IMPORT_CSV_STRETCHES_H_
#define DRAVELLO_IMPORT_CSV_STRETCHES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dravello::importer {

// Where text, which starts outside quotes, may be cut between rows: just after its last line
// break outside quotes (an even count of quotes before it), but not after a CR that ends the text
// (an LF may follow). 0 when there is none.
size_t CutPoint(std::string_view text);

// One stretch of the text: whole rows, from the start of a row.
struct Stretch {
  std::string text;
  bool forced = false;  // cut within a row longer than CsvReader::kMaxRowBytes
};

// Hands out a text that read gives piece by piece in stretches of whole rows, each of about
// kStretchBytes or more, cut by CutPoint: read(buffer, n) puts up to n bytes at buffer and returns
// how many, 0 at the end (it may throw). A row too long for CsvReader ends a stretch of its own,
// cut within it and marked forced, once more than CsvReader::kMaxRowBytes of it are read. Holds
// the bytes read and not yet handed out.
class StretchReader {
 public:
  static constexpr size_t kStretchBytes = size_t{64} << 10;

  explicit StretchReader(const std::function<size_t(char*, size_t)>& read) : read_(read) {}
  StretchReader(const StretchReader&) = delete;
  StretchReader& operator=(const StretchReader&) = delete;

  // Takes the next stretch into *stretch, whose text's room it reuses; false when nothing is
  // left.
  bool Take(Stretch* stretch);

 private:
  // Reads up to kStretchBytes more onto carry_, to the end of the text if it comes first.
  void ReadMore();

  const std::function<size_t(char*, size_t)>& read_;
  std::string carry_;  // the bytes read and not yet handed out, from the start of a row on
  bool at_end_ = false;
};

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_CSV_STRETCHES_H_
