// The text of a list's field as a database column.
#ifndef DRAVELLO_IMPORT_FIELD_TEXT_H_
#define DRAVELLO_IMPORT_FIELD_TEXT_H_

#include <string>
#include <string_view>

namespace dravello::importer {

// Turns UTF-8 fields into Windows-1252 database columns (AppendUtf8AsWindows1252). Keeps a
// buffer between calls: not thread-safe, one per thread.
class FieldText {
 public:
  FieldText() = default;
  FieldText(const FieldText&) = delete;
  FieldText& operator=(const FieldText&) = delete;

  // Sets *out to utf8 as a column: converted to Windows-1252 (a character it cannot hold
  // transliterated, else "?", as is each byte of invalid UTF-8); line breaks, tabs and other
  // control characters made blanks; ";" made ","; trimmed of bytes 0 to 32; cut to 255 bytes.
  void Convert(std::string_view utf8, std::string* out);

 private:
  // Appends the Windows-1252 form of utf8 to *out.
  void AppendWindows1252(std::string_view utf8, std::string* out);

  std::string scratch_;
};

// Upper-cases the letters of Windows-1252 text in place: a to z, and the accented small letters
// that have a capital in Windows-1252 ("é" becomes "É", "ÿ" "Ÿ"; "ß" stays).
void UpperWindows1252InPlace(std::string* text);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_FIELD_TEXT_H_
