#include "data/bin_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"

namespace dravello {
namespace {

RecordFields FieldsOf(const std::array<std::string, BinRecord::kFieldCount>& texts) {
  RecordFields fields;
  for (size_t i = 0; i < fields.size(); ++i)
    fields[i] = texts[i];
  return fields;
}

// Distinct texts per field and value, of varying lengths.
std::array<std::string, BinRecord::kFieldCount> TextsFor(int32_t v) {
  std::array<std::string, BinRecord::kFieldCount> texts;
  for (size_t f = 0; f < texts.size(); ++f) {
    // The letter tells the field and the number tells the record, so a mixed-up text shows where
    // it came from. For v = 1, field 0 is "A1" and field 5 is "FFFFFF1"; for v = 5, field 2 has no
    // letters and is just "5". Uneven lengths make a wrong offset visible.
    texts[f] = std::string((v + f) % 7, static_cast<char>('A' + f)) + std::to_string(v);
  }
  return texts;
}

// Reads the record in three ways that must agree: field by field, all fields at once, and as the
// joined end of a result line. The comparison is exact, so the caller passes texts already cut to
// 255 characters.
void ExpectRecord(const BinRecord* record,
                  const std::array<std::string, BinRecord::kFieldCount>& t) {
  ASSERT_NE(record, nullptr);
  const auto fields = record->Fields();
  for (size_t f = 0; f < t.size(); ++f) {
    EXPECT_EQ(record->Get(static_cast<BinRecord::Field>(f)), t[f]) << "field " << f;
    EXPECT_EQ(fields[f], t[f]) << "field " << f;
  }
  // The end of the result line, as the texts hold it.
  const std::string from_country = t[BinRecord::kCountry] + ";" + t[BinRecord::kColumn7] + ";" +
                                   t[BinRecord::kColumn8] + ";" + t[BinRecord::kColumn9] + ";" +
                                   t[BinRecord::kColumn10] + ";" + t[BinRecord::kColumn11];
  EXPECT_EQ(record->LineTail(true), from_country);
  // Without the argument the tail starts three columns earlier, at Column3. Brand and Bin are in
  // neither form.
  EXPECT_EQ(record->LineTail(), t[BinRecord::kColumn3] + ";" + t[BinRecord::kType1] + ";" +
                                    t[BinRecord::kType2] + ";" + from_country);
}

TEST(BinRecordTest, RecordMadeWithoutAValueHasEmptyFields) {
  const BinRecord record;
  // Even an empty record has its separators in the tail: five from the country on, eight from
  // Column3 on.
  ExpectRecord(&record, {});
}

TEST(BinStoreTest, NewStoreIsEmptyWithStartBounds) {
  BinStore store;
  // The start value lies above every slot and the highest BIN is 0, so a scan from lowest to
  // highest has nothing to visit in a new store.
  EXPECT_EQ(store.LowestBin(), 100'000'000);
  EXPECT_EQ(store.HighestBin(), 0);
  EXPECT_EQ(store.RecordCount(), 0u);
  for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{412921}, int64_t{999999}}) {
    EXPECT_EQ(store.RecordAt(v), nullptr);
  }
}

TEST(BinStoreTest, RecordAtOutsideTheSlotsGivesNone) {
  BinStore store;
  // The two outermost slots are filled so that a number that wraps around would hit a record:
  // 1,000,001 would land on 1, and -1 on 999999.
  store.StoreRecord(999999, FieldsOf(TextsFor(999999)));
  store.StoreRecord(1, FieldsOf(TextsFor(1)));
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{1'000'000}, int64_t{1'000'001},
                    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    EXPECT_EQ(store.RecordAt(v), nullptr) << v;
  }
  EXPECT_NE(store.RecordAt(1), nullptr);
  EXPECT_NE(store.RecordAt(999999), nullptr);
}

// The records a stretch visits are those RecordAt finds in it, in ascending order; values
// outside the slots hold none.
TEST(BinStoreTest, ForEachRecordInVisitsTheStretchInOrder) {
  BinStore store;
  const int32_t stored[] = {999999, 1, 2, 500, 499, 999998};
  for (const int32_t v : stored)
    store.StoreRecord(v, FieldsOf(TextsFor(v)));
  struct Case {
    int64_t first;
    int64_t last;
    std::vector<int64_t> visited;
  };
  const Case cases[] = {
      {std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int64_t>::max(),
       {1, 2, 499, 500, 999998, 999999}},
      {-5, 1, {1}},
      {2, 499, {2, 499}},
      {3, 498, {}},
      {500, 500, {500}},
      {501, 499, {}},
      {999999, 2'000'000, {999999}},
      {1'000'000, 2'000'000, {}},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> visited;
    store.ForEachRecordIn(c.first, c.last, [&](int64_t v, const BinRecord& record) {
      EXPECT_EQ(&record, store.RecordAt(v)) << v;
      visited.push_back(v);
    });
    EXPECT_EQ(visited, c.visited) << c.first << " to " << c.last;
  }
}

// A refused store must leave nothing behind. Slot 0 can be asked for but not filled, so
// RecordAt(0) gives null.
TEST(BinStoreTest, StoreOutsideOneTo999999IsARangeError) {
  BinStore store;
  for (int32_t v : {0, -1, 1'000'000, std::numeric_limits<int32_t>::min()}) {
    EXPECT_THROW(store.StoreRecord(v, FieldsOf(TextsFor(5))), RangeError) << v;
  }
  EXPECT_EQ(store.RecordCount(), 0u);
  EXPECT_EQ(store.RecordAt(0), nullptr);
}

TEST(BinStoreTest, StoresFieldsCutTo255AndLeavesBoundsAlone) {
  BinStore store;
  std::array<std::string, BinRecord::kFieldCount> texts = TextsFor(412921);
  texts[BinRecord::kBrand] = std::string(300, 'B');
  texts[BinRecord::kColumn11] = std::string(255, 'E');
  store.StoreRecord(412921, FieldsOf(texts));
  // Only the 300-character brand is expected shorter. Column11 with exactly 255 characters must
  // come back whole, which pins the limit from both sides.
  texts[BinRecord::kBrand] = std::string(255, 'B');
  ExpectRecord(store.RecordAt(412921), texts);
  EXPECT_EQ(store.LowestBin(), 100'000'000);
  EXPECT_EQ(store.HighestBin(), 0);
}

// Every field at its longest: the joined texts pass 255 bytes, and each field is still found by
// its separators, a ";" in Column11 among them.
TEST(BinStoreTest, EveryFieldAtItsLongestKeepsItsText) {
  BinStore store;
  std::array<std::string, BinRecord::kFieldCount> texts;
  for (size_t f = 0; f < texts.size(); ++f)
    texts[f] = std::string(BinRecord::kMaxFieldLength, static_cast<char>('A' + f));
  texts[BinRecord::kBin] = "412921";
  texts[BinRecord::kColumn11][7] = ';';
  store.StoreRecord(412921, FieldsOf(texts));
  ExpectRecord(store.RecordAt(412921), texts);
}

// A ";" in a field that a line's columns never give would move the fields after it: the store
// refuses it and keeps the slot as it was.
TEST(BinStoreTest, SeparatorInsideAColumnIsRefused) {
  BinStore store;
  for (const BinRecord::Field f :
       {BinRecord::kColumn3, BinRecord::kType1, BinRecord::kType2, BinRecord::kCountry,
        BinRecord::kColumn7, BinRecord::kColumn8, BinRecord::kColumn9, BinRecord::kColumn10}) {
    std::array<std::string, BinRecord::kFieldCount> texts = TextsFor(5);
    texts[f] = "A;B";
    EXPECT_THROW(store.StoreRecord(5, FieldsOf(texts)), std::invalid_argument) << "field " << f;
    EXPECT_EQ(store.RecordAt(5), nullptr);
  }
  std::array<std::string, BinRecord::kFieldCount> texts = TextsFor(5);
  texts[BinRecord::kColumn11] = "A;B;;";
  store.StoreRecord(5, FieldsOf(texts));
  ExpectRecord(store.RecordAt(5), texts);
}

// A record of empty texts is not the same as no record: its slot gives a non-null pointer and it
// counts.
TEST(BinStoreTest, RecordWithEmptyTextsOccupiesItsSlot) {
  BinStore store;
  store.StoreRecord(7, RecordFields{});
  ASSERT_NE(store.RecordAt(7), nullptr);
  EXPECT_EQ(store.RecordCount(), 1u);
  for (const std::string_view f : store.RecordAt(7)->Fields())
    EXPECT_TRUE(f.empty());
}

TEST(BinStoreTest, LaterRecordReplacesTheEarlierOne) {
  BinStore store;
  store.StoreRecord(500000, FieldsOf(TextsFor(1)));
  store.StoreRecord(500001, FieldsOf(TextsFor(2)));
  store.StoreRecord(500000, FieldsOf(TextsFor(3)));
  EXPECT_EQ(store.RecordCount(), 2u);
  ExpectRecord(store.RecordAt(500000), TextsFor(3));
  ExpectRecord(store.RecordAt(500001), TextsFor(2));
}

TEST(BinStoreTest, ManyLargeRecordsSpanSeveralBlocksIntact) {
  // 6000 records of 11 full fields are about 17 MB: several text blocks.
  BinStore store;
  // Each field has the full 255 characters, starts with the record's number and is filled with a
  // letter that shifts with record and field, so text read from a neighbour does not match.
  auto texts_for = [](int32_t v) {
    std::array<std::string, BinRecord::kFieldCount> t;
    for (size_t f = 0; f < t.size(); ++f) {
      t[f] = std::string(255, static_cast<char>('A' + (v + f) % 26));
      t[f].replace(0, std::to_string(v).size(), std::to_string(v));
    }
    return t;
  };
  for (int32_t v = 1; v <= 6000; ++v)
    store.StoreRecord(v * 100, FieldsOf(texts_for(v)));
  EXPECT_EQ(store.RecordCount(), 6000u);
  // A step of 37 keeps the check short but ends at 5995, so the last record is compared separately
  // below.
  for (int32_t v = 1; v <= 6000; v += 37)
    ExpectRecord(store.RecordAt(v * 100), texts_for(v));
  ExpectRecord(store.RecordAt(600000), texts_for(6000));
}

TEST(BinStoreTest, FreeAllRecordsEmptiesEverySlotAndKeepsBounds) {
  BinStore store;
  store.SetLowestBin(10);
  store.SetHighestBin(900000);
  for (int32_t v : {10, 11, 500000, 900000})
    store.StoreRecord(v, FieldsOf(TextsFor(v)));
  // Frees the records but not the bounds, which then describe slots that are empty. Code that
  // scans between them has to expect null records.
  store.FreeAllRecords();
  EXPECT_EQ(store.RecordCount(), 0u);
  EXPECT_EQ(store.LowestBin(), 10);
  EXPECT_EQ(store.HighestBin(), 900000);
  for (int64_t v = 0; v < BinStore::kSlotCount; ++v)
    ASSERT_EQ(store.RecordAt(v), nullptr) << v;
  // The store is usable again afterwards.
  store.StoreRecord(11, FieldsOf(TextsFor(42)));
  ExpectRecord(store.RecordAt(11), TextsFor(42));
  EXPECT_EQ(store.RecordCount(), 1u);
}

TEST(BinStoreTest, ResetBoundsForLoadKeepsTheRecords) {
  BinStore store;
  store.SetLowestBin(10);
  store.SetHighestBin(900000);
  for (int32_t v : {10, 500000})
    store.StoreRecord(v, FieldsOf(TextsFor(v)));
  store.ResetBoundsForLoad();
  EXPECT_EQ(store.LowestBin(), kLowestBinBeforeLoad);
  EXPECT_EQ(store.HighestBin(), kHighestBinOfEmptyStore);
  EXPECT_EQ(store.RecordCount(), 2u);
  ExpectRecord(store.RecordAt(500000), TextsFor(500000));
}

TEST(BinStoreTest, ResetForLoadEmptiesEverySlotAndTheRange) {
  BinStore store;
  store.SetLowestBin(10);
  store.SetHighestBin(900000);
  for (int32_t v : {10, 11, 500000, 900000})
    store.StoreRecord(v, FieldsOf(TextsFor(v)));
  // In contrast to FreeAllRecords this resets the bounds too, so the next load starts from values
  // that any stored BIN can replace.
  store.ResetForLoad();
  EXPECT_EQ(store.RecordCount(), 0u);
  EXPECT_EQ(store.LowestBin(), kLowestBinBeforeLoad);
  EXPECT_EQ(store.HighestBin(), kHighestBinOfEmptyStore);
  EXPECT_GT(store.LowestBin(), BinStore::kSlotCount - 1);  // a scan visits nothing
  for (int64_t v = 0; v < BinStore::kSlotCount; ++v)
    ASSERT_EQ(store.RecordAt(v), nullptr) << v;
  // A load into it afterwards stores as into a new store.
  store.StoreRecord(500000, FieldsOf(TextsFor(7)));
  ExpectRecord(store.RecordAt(500000), TextsFor(7));
  EXPECT_EQ(store.RecordCount(), 1u);
}

// The caller first gets room, writes the texts there and then commits their lengths; fields are
// found by adding up lengths and separators. No separator stands between Brand and Column3, so
// Column7 starts at 4 + 4 = 8 and Column9 at 8 + 2 + 2 = 12. The Bin is not part of this text and
// is passed on its own.
TEST(BinStoreTest, RoomAndCommitStoreLikeStoreRecord) {
  BinStore store;
  // Brand, then Column3 to Column11 joined by ";": Column7 and Column9 are not empty.
  const std::string text = "VISA;;;;XY;;0042;;";
  char* room = store.RecordTextRoom(text.size() + 16);
  std::copy(text.begin(), text.end(), room);
  std::array<uint8_t, BinRecord::kFieldCount> lengths{};
  lengths[BinRecord::kBrand] = 4;
  lengths[BinRecord::kColumn9] = 4;
  lengths[BinRecord::kColumn7] = 2;
  lengths[BinRecord::kBin] = 6;
  store.CommitRecord(412921, lengths, "412921");
  const BinRecord* r = store.RecordAt(412921);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Brand(), "VISA");
  EXPECT_EQ(r->Column9(), "0042");
  EXPECT_EQ(r->Column7(), "XY");
  EXPECT_EQ(r->Bin(), "412921");
  EXPECT_EQ(r->Column8(), "");
  // The next record starts after the committed texts.
  store.StoreRecord(2, FieldsOf(TextsFor(2)));
  EXPECT_EQ(store.RecordAt(412921)->Column7(), "XY");
  ExpectRecord(store.RecordAt(2), TextsFor(2));
  EXPECT_THROW(store.CommitRecord(0, lengths, "000000"), RangeError);
}

TEST(BinStoreTest, RecordsThatDifferOnlyInBinStayApart) {
  // Neighbouring records with the same texts but their Bin may share storage; each must still
  // read back as stored, also when one of them is replaced later.
  BinStore store;
  std::array<std::string, BinRecord::kFieldCount> texts = TextsFor(7);
  for (int32_t v = 100; v < 110; ++v) {
    texts[BinRecord::kBin] = std::to_string(v);
    store.StoreRecord(v, FieldsOf(texts));
  }
  // Taken from texts, but with its own Bin and Column11. Replacing 105 must not alter 104 or 106,
  // whose texts it may have shared until then.
  std::array<std::string, BinRecord::kFieldCount> other = texts;
  other[BinRecord::kColumn11] = "CHANGED";
  other[BinRecord::kBin] = "105";
  store.StoreRecord(105, FieldsOf(other));
  texts[BinRecord::kBin] = "110";
  store.StoreRecord(110, FieldsOf(texts));  // same as 109 but its Bin, after a different record
  for (int32_t v = 100; v <= 110; ++v) {
    std::array<std::string, BinRecord::kFieldCount> want = v == 105 ? other : texts;
    want[BinRecord::kBin] = std::to_string(v);
    ExpectRecord(store.RecordAt(v), want);
  }
  EXPECT_EQ(store.RecordCount(), 11u);
}

// A record keeps a Bin of up to six bytes itself and a longer one in its texts; a Bin with a NUL,
// which the record's own bytes cannot tell from their padding, goes to the texts too.
TEST(BinStoreTest, BinTextsOfEveryLengthAreKept) {
  BinStore store;
  const std::string nul(
      "4\0"
      "1",
      3);
  const std::string nul_last("41292\0", 6);
  const std::string ends_in_one(
      "\0"
      "2345\1",
      6);  // the record's mark for a Bin in the texts
  std::vector<std::string> bins = {"",
                                   "4",
                                   "41",
                                   "412",
                                   "4129",
                                   "41292",
                                   "412921",
                                   "4129215",
                                   std::string(13, 'N'),
                                   std::string(14, 'N'),
                                   std::string(255, 'N'),
                                   std::string(300, 'N'),
                                   nul,
                                   nul_last,
                                   ends_in_one};
  int32_t v = 1;
  for (const std::string& bin : bins) {
    SCOPED_TRACE(::testing::PrintToString(bin));
    std::array<std::string, BinRecord::kFieldCount> texts = TextsFor(v);
    texts[BinRecord::kBin] = bin;
    store.StoreRecord(v, FieldsOf(texts));
    texts[BinRecord::kBin] = bin.substr(0, 255);
    ExpectRecord(store.RecordAt(v), texts);
    ++v;
  }
  // The records stay whole as later ones are stored beside them.
  v = 1;
  for (const std::string& bin : bins)
    EXPECT_EQ(store.RecordAt(v++)->Bin(), bin.substr(0, 255));
}

}  // namespace
}  // namespace dravello
