// Differential fuzzing of LoadBinFileParallel and LoadBinRecordsParallel against LoadBinFile on
// arbitrary file bytes.
//
// The first two input bytes choose the threads (1 to 16) and the piece size (1 to 256 bytes, or
// the default); the rest is the file. Both loads must end alike (no error, or the same error
// with the same line), give the same lines, bounds and record count, and the same record, field
// by field, in every slot that a line of the file names.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "data/bin_loader.h"
#include "data/parallel_loader.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace dravello;

const std::string& FixturePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/dravello-parallel-fuzz-XXXXXX";
    const int fd = mkstemp(pattern);
    CHECK(fd >= 0);
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

struct Outcome {
  std::string error;
  int64_t line = 0;
};

template <typename Load>
Outcome Run(Load&& load) {
  Outcome outcome;
  try {
    load();
  } catch (const RangeError& e) {
    outcome.error = e.what();
    outcome.line = e.line();
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ParallelLoadOptions options;
  options.threads = 1u + data[0] % 16u;
  options.chunk_bytes = data[1] == 0 ? 0 : data[1];
  options.min_parallel_bytes = 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  {
    FILE* f = std::fopen(FixturePath().c_str(), "wb");
    CHECK(f != nullptr);
    CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    CHECK(std::fclose(f) == 0);
  }

  static BinStore* serial = new BinStore;
  static BinStore* parallel = new BinStore;
  static BinStore* pieces = new BinStore;
  serial->FreeAllRecords();
  parallel->FreeAllRecords();
  pieces->FreeAllRecords();
  PlainDisplayList serial_list;
  PlainDisplayList parallel_list;
  const Outcome want = Run([&] { LoadBinFile(FixturePath(), serial_list, *serial); });
  const Outcome got =
      Run([&] { LoadBinFileParallel(FixturePath(), parallel_list, *parallel, options); });
  CHECK(got.error == want.error);
  CHECK(got.line == want.line);
  CHECK(parallel_list.Count() == serial_list.Count());
  for (size_t i = 0; i < serial_list.Count(); ++i)
    CHECK(parallel_list.Line(i) == serial_list.Line(i));
  CHECK(parallel->LowestBin() == serial->LowestBin());
  CHECK(parallel->HighestBin() == serial->HighestBin());
  CHECK(parallel->RecordCount() == serial->RecordCount());
  // Records only, read piece by piece.
  size_t lines = 0;
  const Outcome got_pieces =
      Run([&] { lines = LoadBinRecordsParallel(FixturePath(), *pieces, options); });
  CHECK(got_pieces.error == want.error);
  CHECK(got_pieces.line == want.line);
  CHECK(!want.error.empty() || lines == serial_list.Count());
  CHECK(pieces->LowestBin() == serial->LowestBin());
  CHECK(pieces->HighestBin() == serial->HighestBin());
  CHECK(pieces->RecordCount() == serial->RecordCount());

  std::string work;
  RecordFields fields;
  for (size_t i = 0; i < serial_list.Count(); ++i) {
    const int64_t v = ParseRecordLine(serial_list.Line(i), &work, &fields);
    if (v < 1 || v >= BinStore::kSlotCount) continue;
    const BinRecord* a = serial->RecordAt(v);
    const BinRecord* b = parallel->RecordAt(v);
    const BinRecord* c = pieces->RecordAt(v);
    CHECK((a == nullptr) == (b == nullptr));
    CHECK((a == nullptr) == (c == nullptr));
    if (a != nullptr) CHECK(a->Fields() == b->Fields());
    if (a != nullptr) CHECK(a->Fields() == c->Fields());
  }
  return 0;
}
