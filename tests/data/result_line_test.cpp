/*
 * Checks how a stored record becomes one result line of semicolon-separated columns, with the
 * brand taken from the group that covers its BIN. Database lines go through StoreLines into a
 * BinStore, the record is fetched by its numeric BIN, and the formatted text is compared with a
 * literal. The test of field lengths instead stores fields directly and builds its expected lines
 * from LookupBrandGroup. The same line is asked for as a new string, appended to a string and
 * written into a fixed buffer, and these forms have to agree.
 */
#include "data/result_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/bin_store.h"
#include "support/store_lines.h"

namespace dravello {
namespace {

using testing::StoreLines;

// The slot number is given apart from the line because the BIN's text may be written differently:
// $7A120 is stored at 500000, and the result still shows $7A120.
struct Case {
  const char* what;
  const char* line;  // a database line
  int32_t bin;
  const char* result;
};

// In a line that stops early, the text after the last semicolon lands in column 10. With
// 490300;MASTERCARD;B;CREDIT;GOLD, GOLD therefore comes out tenth, and the ATM ONLY in fifth place
// is the group's Type2. Column 9 loses its leading zeros, as 0009 gives 9.
const Case kCases[] = {
    // The three worked examples.
    {"group 12 overrides Type1",
     "493600;VISA;EXAMPLE BANK;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;", 493600,
     "493600;SWITCH/MAESTRO;EXAMPLE BANK;DEBIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;"},
    {"group 2 overrides Type2", "448400;VISA;EXAMPLE BANK;CREDIT;CORPORATE;CANADA;CA;CAN;124;",
     448400, "448400;VISA;EXAMPLE BANK;CREDIT;PURCHASING;CANADA;CA;CAN;124;;"},
    {"no range covers 200000", "200000;PRIVATE LABEL;;CREDIT;;UNITED STATES;US;USA;840;", 200000,
     "200000;UNKNOWN BRAND;;CREDIT;;UNITED STATES;US;USA;840;;"},
    // Edge cases.
    {"below 200000 is unknown, whatever the index", "150000;VISA;BANK;DEBIT;GOLD;X;Y;Z;1;2;3",
     150000, "150000;UNKNOWN BRAND;BANK;DEBIT;GOLD;X;Y;Z;1;2;3"},
    {"the record's brand never shows", "490300;MASTERCARD;B;CREDIT;GOLD", 490300,
     "490300;VISA;B;CREDIT;ATM ONLY;;;;;GOLD;"},
    {"group 8 gives CREDIT", "352800;JCB;B;DEBIT;GOLD;JAPAN;JP;JPN;392;;", 352800,
     "352800;JCB;B;CREDIT;GOLD;JAPAN;JP;JPN;392;;"},
    {"group 17 gives no types", "400000;X;B;CREDIT;GOLD;;;;;;", 400000,
     "400000;VISA;B;CREDIT;GOLD;;;;;;"},
    {"all fields empty", "982614", 982614, "982614;UNKNOWN BRAND;;;;;;;;;"},
    {"empty fields keep their separators", "982615;;;;;;;;;;", 982615,
     "982615;GE CAPITAL;;;;;;;;;"},
    {"column 11 keeps its separators", "700004;A;B;C;D;E;F;G;0009;J;K;L;M", 700004,
     "700004;UK FUEL CARD;B;C;D;E;F;G;9;J;K;L;M"},
    {"hexadecimal BIN text", "$7A120;X;B;CREDIT", 500000, "$7A120;MAESTRO;B;DEBIT;;;;;;CREDIT;"},
};

TEST(FormatRecordLineTest, BuildsTheResultLine) {
  for (const Case& c : kCases) {
    BinStore store;
    StoreLines(&store, {c.line});
    const BinRecord* record = store.RecordAt(c.bin);
    ASSERT_NE(record, nullptr) << c.what;
    EXPECT_EQ(FormatRecordLine(*record), c.result) << c.what;
    EXPECT_EQ(FormatRecordLine(*record, BuildBrandIndex()), c.result) << c.what;
    // Text already in the string has to stay in front of the line, and no line break is added.
    std::string out = "prefix\n";
    AppendRecordLine(*record, BuildBrandIndex(), &out);
    EXPECT_EQ(out, std::string("prefix\n") + c.result) << c.what;
  }
}

TEST(FormatRecordLineTest, LeavesTheRecordUnchanged) {
  BinStore store;
  // This BIN's group would show another brand and DEBIT, so a formatter that wrote its overrides
  // back into the record would be caught here.
  StoreLines(&store, {"493600;VISA;BANK;CREDIT;CLASSIC"});
  const BinRecord& record = *store.RecordAt(493600);
  FormatRecordLine(record);
  EXPECT_EQ(record.Type1(), "CREDIT");
  EXPECT_EQ(record.Brand(), "VISA");
}

TEST(FormatRecordLineTest, NonEmptyGroupFieldsWinEmptyOnesNeverBlank) {
  // A heading holds brand, Column3, Type1 and Type2, and the range below it covers a single BIN.
  // The first group leaves Type1 empty, so 300000 keeps REC T1 but takes GROUP C3 and GROUP T2;
  // the second gives a brand only, so 300001 keeps all three of its own texts.
  const std::vector<std::string_view> table = {"[OWN;GROUP C3;;GROUP T2;]", "300000-300000",
                                               "[EMPTY;;;;]", "300001-300001"};
  const BrandIndex brands(table);
  BinStore store;
  StoreLines(&store, {"300000;B;REC C3;REC T1;REC T2;C;", "300001;B;REC C3;REC T1;REC T2;C;"});
  EXPECT_EQ(FormatRecordLine(*store.RecordAt(300000), brands),
            "300000;OWN;GROUP C3;REC T1;GROUP T2;C;;;;;");
  EXPECT_EQ(FormatRecordLine(*store.RecordAt(300001), brands),
            "300001;EMPTY;REC C3;REC T1;REC T2;C;;;;;");
}

TEST(AppendRecordLineTest, FieldsOfEveryLength) {
  // Lengths around the copy steps, in every field, with records packed back to back.
  BinStore store;
  std::vector<std::pair<int32_t, std::string>> expected;
  int32_t bin = 200000;
  for (const size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 100, 254, 255}) {
    for (size_t field = 0; field < BinRecord::kFieldCount; ++field) {
      // The BIN's text has to stay a number that matches the slot, so its length is not varied.
      if (field == BinRecord::kBin) continue;
      std::array<std::string, BinRecord::kFieldCount> texts;
      for (size_t f = 0; f < texts.size(); ++f)
        texts[f] = std::string(f == field ? n : 3, 'A' + f);
      texts[BinRecord::kBin] = std::to_string(bin);
      RecordFields fields;
      for (size_t f = 0; f < texts.size(); ++f)
        fields[f] = texts[f];
      store.StoreRecord(bin, fields);
      const BrandGroup& g = LookupBrandGroup(texts[BinRecord::kBin]);
      auto pick = [](const std::string& group, const std::string& own) {
        return group.empty() ? own : group;
      };
      // The brand has no fallback to the record's own text, so the passes that vary the brand's
      // length must leave the result as it is.
      expected.emplace_back(
          bin, texts[BinRecord::kBin] + ";" + g.Brand + ";" +
                   pick(g.Column3, texts[BinRecord::kColumn3]) + ";" +
                   pick(g.Type1, texts[BinRecord::kType1]) + ";" +
                   pick(g.Type2, texts[BinRecord::kType2]) + ";" + texts[BinRecord::kCountry] +
                   ";" + texts[BinRecord::kColumn7] + ";" + texts[BinRecord::kColumn8] + ";" +
                   texts[BinRecord::kColumn9] + ";" + texts[BinRecord::kColumn10] + ";" +
                   texts[BinRecord::kColumn11]);
      // A new BIN for each record also keeps later ones from replacing earlier ones, since all are
      // read back after the loops.
      bin += 3001;  // through several brand groups
    }
  }
  std::string all;
  std::string want;
  for (const auto& [v, line] : expected) {
    EXPECT_EQ(FormatRecordLine(*store.RecordAt(v)), line) << v;
    // Lines are appended with nothing between them, so a wrong length or a leftover byte would
    // shift all that follows in the final comparison.
    AppendRecordLine(*store.RecordAt(v), BuildBrandIndex(), &all);
    want += line;

    // In place: the line and 16 bytes of room fit exactly, or one byte less and nothing is
    // written.
    const BinRecord& record = *store.RecordAt(v);
    const BrandGroup& group = BuildBrandIndex().LookupBrandGroup(record.Bin());
    // The writer asks for 16 bytes beyond the line: a line of 60 needs 76, and 75 gives nullptr.
    // On success it returns the end of the line, not of the room, and only the bytes before that
    // end are compared.
    std::string room(line.size() + 16, '#');
    char* end = WriteRecordLine(record, group, room.data(), room.data() + room.size());
    ASSERT_EQ(end, room.data() + line.size()) << v;
    EXPECT_EQ(room.substr(0, line.size()), line) << v;
    std::string short_room(line.size() + 15, '#');
    EXPECT_EQ(
        WriteRecordLine(record, group, short_room.data(), short_room.data() + short_room.size()),
        nullptr)
        << v;
    EXPECT_EQ(short_room, std::string(line.size() + 15, '#')) << v;
  }
  EXPECT_EQ(all, want);
}

TEST(AppendRecordLineTest, ManyLinesIntoOneBuffer) {
  BinStore store;
  StoreLines(&store, {"400000;A;B", "510000;C;D"});
  std::string out;
  for (int i = 0; i < 1000; ++i) {
    // Even passes write 400000 and odd ones 510000, so 1000 lines make the 500 pairs expected
    // below. The line break comes from the caller.
    AppendRecordLine(*store.RecordAt(i % 2 ? 510000 : 400000), BuildBrandIndex(), &out);
    out.push_back('\n');
  }
  std::string expected;
  for (int i = 0; i < 500; ++i)
    expected += "400000;VISA;;;;;;;;B;\n510000;MASTERCARD;;;;;;;;D;\n";
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace dravello
