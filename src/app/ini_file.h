// The program's configuration file: a profile file in Windows INI syntax.
#ifndef DRAVELLO_APP_INI_FILE_H_
#define DRAVELLO_APP_INI_FILE_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dravello {

// A write to the file failed: "Unable to write to <path>".
class IniWriteError : public std::runtime_error {
 public:
  explicit IniWriteError(const std::string& path);
};

// Reads and writes keys of a profile file the way Windows profile functions do: section and key
// names compared without regard to case, blanks around values dropped, a value in matching quotes
// unquoted. Every write reaches the disk at once, creating the file, section or key in place and
// keeping every other line. Opening never creates the file. Single-byte text throughout.
class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& path() const { return path_; }

  // The value of key in section, or def when the file, section or key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // The value read as a whole number: decimal, or hexadecimal after "0x"/"0X" when the value is
  // longer than two characters; def when missing or not a whole number.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;

  // Sets key in section to value. Throws IniWriteError when the file cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Writes value in plain decimal through WriteString.
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);

  // Puts every change on disk (writes are already on disk; kept for the load sequence).
  void UpdateFile();

 private:
  std::string path_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_INI_FILE_H_
