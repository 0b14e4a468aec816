// Fills a BinStore from database lines, parsed as the loader parses them, without a file.
#ifndef DRAVELLO_TESTS_SUPPORT_STORE_LINES_H_
#define DRAVELLO_TESTS_SUPPORT_STORE_LINES_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "data/bin_loader.h"
#include "data/bin_store.h"

namespace dravello::testing {

// Stores each record line at its BIN value and widens the bounds as the loader does.
inline void StoreLines(BinStore* store, std::initializer_list<std::string_view> lines) {
  for (const std::string_view line : lines) {
    std::string work;
    RecordFields fields;
    const int64_t v = ParseRecordLine(line, &work, &fields);
    ASSERT_GT(v, 0) << line;
    store->StoreRecord(static_cast<int32_t>(v), fields);
    if (v > store->HighestBin()) store->SetHighestBin(static_cast<int32_t>(v));
    if (v < store->LowestBin()) store->SetLowestBin(static_cast<int32_t>(v));
  }
}

}  // namespace dravello::testing

#endif  // DRAVELLO_TESTS_SUPPORT_STORE_LINES_H_
