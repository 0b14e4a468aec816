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

}  // namespace

struct CsvReader::Collector {
  const std::function<void(const CsvRow&)>* on_row;
  // The row's fields, each in a string of its own (kept from row to row for their room), so
  // that a long field takes exactly its own size and no field after it moves it.
  std::vector<std::string> texts;
  size_t count = 0;  // the fields of the row so far
  CsvRow fields;
  std::exception_ptr failure;  // set once on_row has thrown; later rows are dropped
};

namespace {

void OnField(void* data, size_t size, void* collector_ptr) {
  auto& c = *static_cast<CsvReader::Collector*>(collector_ptr);
  if (c.failure) return;
  try {
    if (c.count == c.texts.size()) c.texts.emplace_back();
    c.texts[c.count].assign(static_cast<const char*>(data), size);
    ++c.count;
  } catch (...) {
    c.failure = std::current_exception();
  }
}

void OnRowEnd(int, void* collector_ptr) {
  auto& c = *static_cast<CsvReader::Collector*>(collector_ptr);
  if (c.failure) return;
  try {
    c.fields.clear();
    for (size_t i = 0; i < c.count; ++i)
      c.fields.emplace_back(c.texts[i]);
    (*c.on_row)(c.fields);
  } catch (...) {
    c.failure = std::current_exception();
  }
  // A very long field leaves no large buffer behind.
  for (size_t i = 0; i < c.count; ++i) {
    if (c.texts[i].capacity() > (size_t{1} << 20)) std::string().swap(c.texts[i]);
  }
  c.count = 0;
}

}  // namespace

CsvReader::CsvReader(std::function<void(const CsvRow&)> on_row)
    : on_row_(std::move(on_row)), parser_(new csv_parser), collector_(new Collector) {
  if (csv_init(parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    delete parser_;
    delete collector_;
    throw std::bad_alloc();
  }
  collector_->on_row = &on_row_;
}

CsvReader::~CsvReader() {
  csv_free(parser_);
  delete parser_;
  delete collector_;
}

void CsvReader::CountLines(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      if (!after_cr_) ++line_;
      after_cr_ = false;
    } else if (c == '\r') {
      ++line_;
      after_cr_ = true;
    } else {
      after_cr_ = false;
    }
  }
}

void CsvReader::Add(std::string_view bytes) {
  Collector& c = *collector_;
  for (size_t offset = 0; offset < bytes.size() && !c.failure; offset += kChunkBytes) {
    const std::string_view piece = bytes.substr(offset, kChunkBytes);
    const size_t parsed = csv_parse(parser_, piece.data(), piece.size(), OnField, OnRowEnd, &c);
    if (c.failure) break;
    CountLines(piece.substr(0, parsed));
    if (parsed != piece.size()) {
      if (csv_error(parser_) != CSV_EPARSE) throw std::bad_alloc();
      throw ImportError("Not CSV: misplaced double quote in line " + std::to_string(line_));
    }
  }
  if (c.failure) std::rethrow_exception(c.failure);
}

void CsvReader::Finish() {
  Collector& c = *collector_;
  if (!c.failure && csv_fini(parser_, OnField, OnRowEnd, &c) != 0) {
    if (!c.failure) throw ImportError("Not CSV: a double quote is never closed");
  }
  if (c.failure) std::rethrow_exception(c.failure);
}

}  // namespace dravello::importer
