// A temporary directory for the fixture files of one test, removed with everything in it.
#ifndef DRAVELLO_TESTS_SUPPORT_TEMP_DIR_H_
#define DRAVELLO_TESTS_SUPPORT_TEMP_DIR_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/internal/platform.h"

namespace dravello::testing {

class TempDir {
 public:
  TempDir() {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "dravello-test-XXXXXX").string();
    const std::string name = platform::CreateUniqueFolder(pattern);
    if (name.empty()) throw std::runtime_error("cannot create a temporary folder");
    path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes, unchanged, to a file of that name in the directory; returns its full path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write fixture " + file.string());
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace dravello::testing

#endif  // DRAVELLO_TESTS_SUPPORT_TEMP_DIR_H_
