// The eight-digit keys a list gives beside its six-digit BINs, and the table written of them.
#ifndef DRAVELLO_IMPORT_EIGHT_DIGIT_KEYS_H_
#define DRAVELLO_IMPORT_EIGHT_DIGIT_KEYS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravello::importer {

// The keys of the rows of one list, each with the record text of the row that won it.
class EightDigitKeys {
 public:
  // Takes the keys a row gives, from its BIN column and its range end column (empty for a
  // layout without one): an entry of eight or more digits gives the key of its first eight; a
  // range with an end of eight or more digits gives the keys of the prefixes it covers only in
  // part (a start shorter than eight digits counts as filled up with zeros, an end with nines), a
  // prefix it covers whole being a six-digit BIN alone. An exact entry wins a key over a range;
  // otherwise the first row wins. Returns whether the row won a key: its record text (the
  // columns after the key, without a separator at the end) is then to be appended to *Texts(),
  // and EndText() called.
  bool Take(std::string_view bin, std::string_view end);
  std::string* Texts() { return &texts_; }
  void EndText();

  // Whether any row gave a key; how many keys the rows gave.
  bool empty() const { return owner_.empty(); }
  int64_t count() const { return static_cast<int64_t>(owner_.size()); }
  // The rows whose BIN or range end has 9 to 11 digits, read by their first eight.
  int64_t rows_longer_than_eight() const { return rows_longer_than_eight_; }

  // Writes the table: a line "KEY;" + record text + CRLF per key in ascending key order, handed
  // to write a piece at a time. False when a write failed; nothing is written after it.
  bool Write(const std::function<bool(std::string_view)>& write) const;

 private:
  // Key to (index into rows_) << 1 | exact.
  std::unordered_map<uint32_t, uint32_t> owner_;
  struct Row {
    uint64_t text_begin;
    uint64_t text_size;
  };
  std::vector<Row> rows_;  // the rows that won a key, their texts in texts_
  std::string texts_;
  uint64_t text_begin_ = 0;  // of the text being appended
  int64_t rows_longer_than_eight_ = 0;
};

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_EIGHT_DIGIT_KEYS_H_
