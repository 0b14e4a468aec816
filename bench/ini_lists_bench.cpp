// ini_lists_bench: IniFile::WriteLists of the three selector lists, N entries each, as the
// program writes them after a database is loaded: once into a configuration that holds only the
// database's name (every key is new), then again with other entries (every value replaced). It
// reports the time and the file's size of each write.
// Usage: ini_lists_bench [--entries N] [--dir FOLDER]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/ini_file.h"

namespace {

// N distinct entries in the selector's order: "All", then words of capitals and a number.
std::vector<std::string> Entries(long n, const char* word) {
  std::vector<std::string> entries;
  entries.reserve(static_cast<size_t>(n));
  if (n > 0) entries.emplace_back("All");
  for (long i = 1; i < n; ++i)
    entries.push_back(std::string(word) + " " + std::to_string(1000000 + i));
  return entries;
}

double Write(dravello::IniFile& ini, const std::vector<std::string>& brands,
             const std::vector<std::string>& type1, const std::vector<std::string>& type2) {
  const auto start = std::chrono::steady_clock::now();
  ini.WriteLists({{dravello::kBrandListKeys, brands},
                  {dravello::kType1ListKeys, type1},
                  {dravello::kType2ListKeys, type2}});
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  long entries = 1000000;
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--entries") entries = std::atol(argv[i + 1]);
    if (option == "--dir") dir = argv[i + 1];
  }
  const std::filesystem::path path = dir / "ini_lists_bench.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[BASE]\r\nKorvessa=bins.csv\r\n";
  dravello::IniFile ini(path.string());
  const double fresh =
      Write(ini, Entries(entries, "BRAND"), Entries(entries, "CREDIT"), Entries(entries, "GOLD"));
  const auto fresh_size = std::filesystem::file_size(path);
  const double again =
      Write(ini, Entries(entries, "ISSUER"), Entries(entries, "DEBIT"), Entries(entries, "PLAIN"));
  std::printf(
      "3 lists x %ld entries: new keys %.3f s (%.1f MB file), every value replaced %.3f s "
      "(%.1f MB)\n",
      entries, fresh, static_cast<double>(fresh_size) / 1e6, again,
      static_cast<double>(std::filesystem::file_size(path)) / 1e6);
  std::filesystem::remove(path);
  return 0;
}
