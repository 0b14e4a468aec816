// gen_bin_list: rewrites a database file in the "bin-list" layout of public BIN lists, as input
// for dravello-cli import: comma CSV with the heading
// BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName, fields in
// double quotes where they hold a comma or a quote, UTF-8, LF line breaks. One row per record
// line of the database (a line whose first six characters are digits), in file order.
#include <iconv.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "bench/gen_output.h"
#include "data/display_list.h"

namespace {

struct Options {
  std::string db;
  std::string out = "-";
};

// The database line's eleven columns; the last takes the rest of the line.
std::array<std::string_view, 11> SplitColumns(std::string_view line) {
  std::array<std::string_view, 11> columns;
  for (size_t i = 0; i < columns.size(); ++i) {
    const size_t semicolon = i + 1 < columns.size() ? line.find(';') : std::string_view::npos;
    columns[i] = line.substr(0, semicolon);
    line = semicolon == std::string_view::npos ? std::string_view() : line.substr(semicolon + 1);
  }
  return columns;
}

bool IsRecordLine(std::string_view line) {
  if (line.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return true;
}

// Appends text, Windows-1252, as one CSV field in UTF-8.
void AppendField(iconv_t to_utf8, std::string_view text, std::string* out) {
  std::string utf8;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) {
      utf8.push_back(c);
      continue;
    }
    char in[1] = {c};
    char converted[4];
    char* in_ptr = in;
    char* out_ptr = converted;
    size_t in_left = 1;
    size_t out_left = sizeof converted;
    if (iconv(to_utf8, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      utf8.push_back('?');  // one of the five bytes Windows-1252 leaves undefined
    } else {
      utf8.append(converted, static_cast<size_t>(out_ptr - converted));
    }
  }
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
    out->append(utf8);
    return;
  }
  out->push_back('"');
  for (char c : utf8) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

int Generate(const Options& options) {
  std::string db;
  try {
    db = dravello::ReadFileBytes(options.db);
  } catch (const dravello::FileOpenError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  iconv_t to_utf8 = iconv_open("UTF-8", "WINDOWS-1252");
  if (to_utf8 == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open");
    return 1;
  }
  std::FILE* file = options.out == "-" ? stdout : std::fopen(options.out.c_str(), "wb");
  if (file == nullptr) {
    std::perror(options.out.c_str());
    return 1;
  }
  std::string buffer =
      "BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName\n";
  // Database columns in the order of the list's: BIN, brand, type 1, type 2, bank, phone, URL,
  // alpha-2, alpha-3, country.
  constexpr std::array<int, 10> kColumnOf = {0, 1, 3, 4, 2, 9, 10, 6, 7, 5};
  std::string_view text = db;
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
    }
    if (!IsRecordLine(line)) continue;
    const std::array<std::string_view, 11> columns = SplitColumns(line);
    for (size_t i = 0; i < kColumnOf.size(); ++i) {
      if (i > 0) buffer.push_back(',');
      AppendField(to_utf8, columns[kColumnOf[i]], &buffer);
    }
    buffer.push_back('\n');
    if (buffer.size() >= (1 << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), file);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), file);
  iconv_close(to_utf8);
  return dravello::bench::FinishOutput(file, options.out);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Rewrites a database file as a bin-list CSV list (UTF-8, comma, quoted).",
               "gen_bin_list"};
  app.add_option("--db", options.db, "Database file to rewrite")->required();
  app.add_option("--out", options.out, "Output file (default - : standard output)");
  CLI11_PARSE(app, argc, argv);
  try {
    return Generate(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_bin_list: %s\n", e.what());
    return 1;
  }
}
