// Fuzzes the configuration file reader and writer: arbitrary bytes as the file, one write, then
// every key read back through a fresh reader.
//
// The input: byte 0 chooses where the names come from, bytes 1 to 3 are the lengths of the
// section, key and value written (each below 32), then those bytes, then the file.
//
// Invariants checked on every input:
// - a write either succeeds or is refused with std::invalid_argument, the file then unchanged;
// - after a successful write, every key read back through a fresh reader is as it was before,
//   except the one written, which reads back as the value written (for a value that has no
//   blanks around it and is not quoted, so that it reads back unchanged);
// - the writer's own cached copy reads as the fresh reader does;
// - no temporary file is left beside the file.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ini_file.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace dravello;

// A reading no value in the file can give: marks a key that is not there.
constexpr char kMissing[] = "\x01missing\x01";
constexpr size_t kMaxProbes = 256;

// A folder of its own for the fixture, in $TMPDIR (run.sh points it at a folder it removes).
const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    pattern += "/dravello-ini-fuzz-XXXXXX";
    CHECK(mkdtemp(pattern.data()) != nullptr);
    return pattern;
  }();
  return folder;
}

std::string ReadAll(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  CHECK(f != nullptr);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.append(buffer, n);
  std::fclose(f);
  return out;
}

void WriteAll(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  CHECK(f != nullptr);
  CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  CHECK(std::fclose(f) == 0);
}

size_t EntriesIn(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  CHECK(dir != nullptr);
  size_t n = 0;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") ++n;
  }
  closedir(dir);
  return n;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// Names compare without regard to the case of ASCII letters, blanks around them dropped.
bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Reads back unchanged: no blanks around it, not enclosed in a matching pair of quotes.
bool ReadsBackAsWritten(std::string_view v) {
  if (!v.empty() && (IsBlank(v.front()) || IsBlank(v.back()))) return false;
  return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front());
}

// Names the file may hold, found roughly, line by line: the text between "[" and "]" as a
// section, the text before "=" as a key of the section above it.
struct Names {
  std::vector<std::string> sections;
  std::vector<std::pair<std::string, std::string>> keys;  // (section, key)
};

Names NamesIn(std::string_view text) {
  Names names;
  std::string section;
  size_t pos = 0;
  while (pos < text.size() && names.keys.size() < kMaxProbes) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    const size_t open = line.find('[');
    const size_t close = line.find(']');
    const size_t eq = line.find('=');
    if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
      section = std::string(line.substr(open + 1, close - open - 1));
      names.sections.push_back(section);
    } else if (eq != std::string_view::npos) {
      names.keys.emplace_back(section, std::string(line.substr(0, eq)));
    }
    pos = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t lengths[3] = {data[1] % 32u, data[2] % 32u, data[3] % 32u};
  if (size < 4 + lengths[0] + lengths[1] + lengths[2]) return 0;
  const char* p = reinterpret_cast<const char*>(data) + 4;
  std::string section(p, lengths[0]);
  std::string key(p + lengths[0], lengths[1]);
  const std::string value(p + lengths[0] + lengths[1], lengths[2]);
  const std::string_view file(p + lengths[0] + lengths[1] + lengths[2],
                              size - 4 - lengths[0] - lengths[1] - lengths[2]);

  const Names names = NamesIn(file);
  // Byte 0 may point the write at a key or section the file already holds.
  if ((data[0] & 1) != 0 && !names.keys.empty()) {
    const auto& chosen = names.keys[(data[0] >> 1) % names.keys.size()];
    section = chosen.first;
    key = chosen.second;
  } else if ((data[0] & 2) != 0 && !names.sections.empty()) {
    section = names.sections[(data[0] >> 2) % names.sections.size()];
  }

  std::vector<std::pair<std::string, std::string>> probes = names.keys;
  for (const std::string& s : names.sections)
    probes.emplace_back(s, key);
  for (const auto& k : names.keys)
    probes.emplace_back(section, k.second);
  probes.emplace_back(section, key);
  if (probes.size() > kMaxProbes) probes.resize(kMaxProbes);

  const std::string path = Folder() + "/Dravello.ini";
  WriteAll(path, file);
  std::vector<std::string> before;
  {
    const IniFile reader(path);
    for (const auto& [s, k] : probes)
      before.push_back(reader.ReadString(s, k, kMissing));
  }

  IniFile writer(path);
  try {
    writer.WriteString(section, key, value);
  } catch (const std::invalid_argument&) {
    CHECK(ReadAll(path) == file);
    CHECK(EntriesIn(Folder()) == 1);
    return 0;
  }
  CHECK(EntriesIn(Folder()) == 1);

  const IniFile fresh(path);
  const std::string written = fresh.ReadString(section, key, kMissing);
  CHECK(writer.ReadString(section, key, kMissing) == written);
  if (ReadsBackAsWritten(value)) CHECK(written == value);
  for (size_t i = 0; i < probes.size(); ++i) {
    const auto& [s, k] = probes[i];
    const std::string now = fresh.ReadString(s, k, kMissing);
    CHECK(writer.ReadString(s, k, kMissing) == now);
    if (SameName(s, section) && SameName(k, key)) {
      CHECK(now == written);
    } else {
      CHECK(now == before[i]);
    }
  }
  return 0;
}
