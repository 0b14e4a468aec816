#include "text/save_text.h"

#include "base/errors.h"
#include "base/file_writer.h"

namespace dravello {
namespace {

constexpr size_t kSaveBatch = size_t{1} << 20;

}  // namespace

void SaveTextFile(const TextDocument& document, const std::string& path) {
  // Every write, the sync and the close are checked, and the file is replaced only when all of
  // them succeeded.
  FileWriter file;
  auto check = [&](bool ok) {
    if (!ok) throw FileCreateError(path, file.reason());
  };
  check(file.Open(path));
  std::string batch;
  batch.reserve(kSaveBatch + 4096);
  const size_t n = document.Count();
  for (size_t i = 0; i < n; ++i) {
    batch.append(document.Line(i));
    batch.append("\r\n");
    if (batch.size() >= kSaveBatch) {
      check(file.Append(batch));
      batch.clear();
    }
  }
  check(file.Append(batch));
  check(file.Commit());
}

}  // namespace dravello
