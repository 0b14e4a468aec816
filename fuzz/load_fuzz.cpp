// Fuzzes LoadBinFile on arbitrary file bytes, then formats every stored record.
//
// Invariants checked on every input:
// - the line list holds exactly the lines of the bytes, split at CR LF, LF and CR up to a NUL;
// - a load either succeeds or stops with RangeError at a line in the list (nothing else);
// - every stored field holds at most 255 bytes and no a to z, every Bin at most six;
// - exactly the slots of the record lines before a failed line are filled, and the bounds are
//   their lowest and highest value (1,000,000,000 and 0 when there is none);
// - loading the same lines through a list without padding (the splitter's copying path) stores
//   exactly the same records and fails the same way;
// - every result line starts with the record's Bin and holds at least ten ";".
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "data/bin_loader.h"
#include "data/result_line.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace dravello;

// The lines of another list, without any padding after them.
class CopiedLines final : public DisplayList {
 public:
  explicit CopiedLines(const DisplayList& from) {
    for (size_t i = 0; i < from.Count(); ++i)
      lines_.emplace_back(from.Line(i));
  }
  void Clear() override {}
  void LoadFromFile(const std::string&) override {}
  size_t Count() const override { return lines_.size(); }
  std::string_view Line(size_t i) const override { return lines_[i]; }

 private:
  std::vector<std::string> lines_;
};

const std::string& FixturePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/dravello-load-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    CHECK(fd >= 0);
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

// Loads and returns the 1-based line of a RangeError, or 0 after a complete load.
int64_t Load(const std::string& path, DisplayList& list, BinStore& store) {
  try {
    LoadBinFile(path, list, store);
    return 0;
  } catch (const RangeError& e) {
    CHECK(e.line() >= 1 && static_cast<size_t>(e.line()) <= list.Count());
    return e.line();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    FILE* f = std::fopen(FixturePath().c_str(), "wb");
    CHECK(f != nullptr);
    CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    CHECK(std::fclose(f) == 0);
  }

  static BinStore* store = new BinStore;
  static BinStore* copy_store = new BinStore;
  store->FreeAllRecords();
  copy_store->FreeAllRecords();
  PlainDisplayList list;
  const int64_t failed_at = Load(FixturePath(), list, *store);

  std::vector<std::string_view> expected_lines;
  ForEachLine(bytes, [&](size_t b, size_t e) { expected_lines.push_back(bytes.substr(b, e - b)); });
  CHECK(list.Count() == expected_lines.size());
  for (size_t i = 0; i < list.Count(); ++i)
    CHECK(list.Line(i) == expected_lines[i]);

  CopiedLines copied(list);
  CHECK(Load("", copied, *copy_store) == failed_at);
  CHECK(copy_store->RecordCount() == store->RecordCount());
  CHECK(copy_store->LowestBin() == store->LowestBin());
  CHECK(copy_store->HighestBin() == store->HighestBin());

  // The slots a line of the list can fill: each record line's value, up to a failed line.
  std::vector<int64_t> values;
  {
    std::string work;
    RecordFields fields;
    const size_t parsed = failed_at == 0 ? list.Count() : static_cast<size_t>(failed_at - 1);
    for (size_t i = 0; i < parsed; ++i) {
      const int64_t v = ParseRecordLine(list.Line(i), &work, &fields);
      if (v != 0) values.push_back(v);
    }
    if (failed_at != 0) {
      const int64_t v =
          ParseRecordLine(list.Line(static_cast<size_t>(failed_at - 1)), &work, &fields);
      CHECK(v < 1 || v >= BinStore::kSlotCount);
    }
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  CHECK(values.size() == store->RecordCount());

  const BrandIndex& brands = BuildBrandIndex();
  std::string line;
  if (values.empty()) {
    CHECK(store->LowestBin() == 1'000'000'000 && store->HighestBin() == 0);
  } else {
    CHECK(store->LowestBin() == values.front() && store->HighestBin() == values.back());
  }
  for (const int64_t v : values) {
    const BinRecord* r = store->RecordAt(v);
    const BinRecord* c = copy_store->RecordAt(v);
    CHECK(r != nullptr && c != nullptr);
    const auto fields = r->Fields();
    const auto copied_fields = c->Fields();
    for (size_t f = 0; f < BinRecord::kFieldCount; ++f) {
      CHECK(fields[f] == copied_fields[f]);
      CHECK(fields[f] == r->Get(static_cast<BinRecord::Field>(f)));
      CHECK(fields[f].size() <= BinRecord::kMaxFieldLength);
      for (const char ch : fields[f])
        CHECK(!(ch >= 'a' && ch <= 'z'));
    }
    CHECK(!r->Bin().empty() && r->Bin().size() <= 6);
    line.clear();
    AppendRecordLine(*r, brands, &line);
    CHECK(line.compare(0, r->Bin().size(), r->Bin()) == 0);
    size_t separators = 0;
    for (const char ch : line)
      separators += ch == ';';
    CHECK(separators >= 10);
    CHECK(FormatRecordLine(*r) == line);
  }
  return 0;
}
