#include "import/csv_rows.h"

#include <csv.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "import/import_error.h"

namespace dravello::importer {
namespace {

// Bytes handed to the parser at a time, so that parsing stops soon after on_row fails.
constexpr size_t kChunkBytes = size_t{64} << 10;

struct RowCollector {
  const std::function<void(const CsvRow&)>* on_row;
  std::string bytes;         // the row's fields back to back
  std::vector<size_t> ends;  // where each field ends in bytes
  CsvRow fields;
  std::exception_ptr failure;  // set once on_row has thrown; later rows are dropped
};

void OnField(void* data, size_t size, void* collector_ptr) {
  RowCollector& c = *static_cast<RowCollector*>(collector_ptr);
  if (c.failure) return;
  try {
    c.bytes.append(static_cast<const char*>(data), size);
    c.ends.push_back(c.bytes.size());
  } catch (...) {
    c.failure = std::current_exception();
  }
}

void OnRowEnd(int, void* collector_ptr) {
  RowCollector& c = *static_cast<RowCollector*>(collector_ptr);
  if (c.failure) return;
  try {
    c.fields.clear();
    size_t begin = 0;
    for (size_t end : c.ends) {
      c.fields.emplace_back(c.bytes.data() + begin, end - begin);
      begin = end;
    }
    (*c.on_row)(c.fields);
  } catch (...) {
    c.failure = std::current_exception();
  }
  c.bytes.clear();
  c.ends.clear();
}

// The 1-based line that holds the byte at offset; CR LF, LF and CR each end a line.
size_t LineAt(std::string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

// Frees the parser's buffer however the reading ends.
struct ParserGuard {
  csv_parser* parser;
  ~ParserGuard() { csv_free(parser); }
};

}  // namespace

void ForEachCsvRow(std::string_view text, const std::function<void(const CsvRow&)>& on_row) {
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  ParserGuard guard{&parser};
  RowCollector collector{&on_row, {}, {}, {}, nullptr};

  for (size_t offset = 0; offset < text.size() && !collector.failure; offset += kChunkBytes) {
    const size_t size = std::min(kChunkBytes, text.size() - offset);
    const size_t parsed =
        csv_parse(&parser, text.data() + offset, size, OnField, OnRowEnd, &collector);
    if (collector.failure) break;
    if (parsed != size) {
      if (csv_error(&parser) != CSV_EPARSE) throw std::bad_alloc();
      throw ImportError("Not CSV: misplaced double quote in line " +
                        std::to_string(LineAt(text, offset + parsed)));
    }
  }
  if (!collector.failure && csv_fini(&parser, OnField, OnRowEnd, &collector) != 0) {
    if (!collector.failure) throw ImportError("Not CSV: a double quote is never closed");
  }
  if (collector.failure) std::rethrow_exception(collector.failure);
}

}  // namespace dravello::importer
