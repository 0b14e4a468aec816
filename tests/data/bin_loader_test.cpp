#include "data/bin_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

using testing::TempDir;
using F = BinRecord::Field;

// Indexed by the numeric value of BinRecord::Field, so the names must follow the order of that
// enum. The result goes into failure messages only: a wrong order would mislabel a failure but not
// change whether a test passes.
const char* FieldName(size_t f) {
  static const char* const kNames[] = {"Brand",   "Column9", "Column7",  "Column8",
                                       "Country", "Bin",     "Column10", "Column3",
                                       "Type1",   "Type2",   "Column11"};
  return kNames[f];
}

// The fields a case expects; every field not named is empty.
using Expected = std::map<F, std::string>;

// Walks over every field and not just the expected ones, so text that lands in a wrong column
// fails twice: once where it is missing and once where an empty field was wanted. The ASSERT on a
// null record leaves this helper only; the calling test goes on after it.
void ExpectFields(const BinRecord* record, const Expected& expected, const std::string& what) {
  ASSERT_NE(record, nullptr) << what;
  for (size_t f = 0; f < BinRecord::kFieldCount; ++f) {
    const auto it = expected.find(static_cast<F>(f));
    const std::string want = it == expected.end() ? std::string() : it->second;
    EXPECT_EQ(record->Get(static_cast<F>(f)), want) << what << ": " << FieldName(f);
  }
}

// GoogleTest builds a new fixture object for each test, so list_ and store_ start fresh and no
// record or bound carries over from one test to the next.
class LoaderTest : public ::testing::Test {
 protected:
  // Writes text to a fixture file and loads it into list_ and store_.
  void Load(std::string_view text) { LoadBinFile(dir_.Write("bins.csv", text), list_, store_); }

  TempDir dir_;
  PlainDisplayList list_;
  BinStore store_;
};

// One line that uses all eleven columns. Blanks around a column go and letters become upper case,
// "0042" in column 9 loses its leading zeros and becomes "42", and column 11 takes the whole rest
// of the line, so the semicolon in "eleven; and more" is text and not a separator.
TEST_F(LoaderTest, WorkedExampleOfSlot412921) {
  Load(
      "412921;Visa;First Example Bank ; credit;Gold;Ruritania;RT;RTA;0042;extra ten;"
      "eleven; and more  \r\n");
  EXPECT_EQ(store_.RecordCount(), 1u);
  ExpectFields(store_.RecordAt(412921),
               {{BinRecord::kBin, "412921"},
                {BinRecord::kBrand, "VISA"},
                {BinRecord::kColumn3, "FIRST EXAMPLE BANK"},
                {BinRecord::kType1, "CREDIT"},
                {BinRecord::kType2, "GOLD"},
                {BinRecord::kCountry, "RURITANIA"},
                {BinRecord::kColumn7, "RT"},
                {BinRecord::kColumn8, "RTA"},
                {BinRecord::kColumn9, "42"},
                {BinRecord::kColumn10, "EXTRA TEN"},
                {BinRecord::kColumn11, "ELEVEN; AND MORE"}},
               "412921");
  // With a single record stored, both bounds must equal its BIN.
  EXPECT_EQ(store_.LowestBin(), 412921);
  EXPECT_EQ(store_.HighestBin(), 412921);
}

// One input line with its outcome. Slot 0 can serve as the mark for "stores nothing" because no
// record is ever filed there: even the line with BIN 000000 is skipped.
struct LineCase {
  const char* what;
  std::string line;
  int32_t slot;  // 0: the line stores nothing
  Expected fields;
};

// Longer than the 255 characters a field can hold, and in lower case so that cutting and
// upper-casing show together. It must stay above kLineCases, which copies it during start-up:
// globals of one source file are initialized in the order of their definitions.
const std::string k300(300, 'q');

// The BIN is the first six characters of the trimmed line, the seventh is dropped whatever it is,
// and the rest is split at semicolons. Thus "41292199;VISA;BANK" gives BIN 412921, drops a 9 and
// leaves "9;VISA;BANK", which makes the brand "9". With ten or fewer columns, the text after the
// last separator goes to Column10 and not to the next field in order: "200000;VISA" has no brand.
// A "$", "X" or "0X" prefix makes the BIN hexadecimal, so $1E240 is slot 123456 while the Bin
// field keeps the text as written.
const LineCase kLineCases[] = {
    {"column titles", "BIN;Brand;Bank;Type1;Type2;Country;A2;A3;Num;Phone;Web", 0, {}},
    {"blank line", "   \t ", 0, {}},
    {"BIN 000000", "000000;VISA;BANK", 0, {}},
    {"short first column includes the separator", "41292;VISA;BANK", 0, {}},
    {"blank inside the BIN", "4129 21;VISA", 0, {}},
    {"comment-like line", "#412921;VISA", 0, {}},
    {"number only", "412921", 412921, {{BinRecord::kBin, "412921"}}},
    {"short number only", "77", 77, {{BinRecord::kBin, "77"}}},
    {"number and separator only", "412921;", 412921, {{BinRecord::kBin, "412921"}}},
    {"seven-character first column",
     "4129210;VISA;BANK;CREDIT",
     412921,
     {{BinRecord::kBin, "412921"},
      {BinRecord::kColumn3, "VISA"},
      {BinRecord::kType1, "BANK"},
      {BinRecord::kColumn10, "CREDIT"}}},
    {"longer first column",
     "41292199;VISA;BANK",
     412921,
     {{BinRecord::kBin, "412921"},
      {BinRecord::kBrand, "9"},
      {BinRecord::kColumn3, "VISA"},
      {BinRecord::kColumn10, "BANK"}}},
    {"seventh character is dropped whatever it is",
     "412921XVISA;BANK",
     412921,
     {{BinRecord::kBin, "412921"}, {BinRecord::kBrand, "VISA"}, {BinRecord::kColumn10, "BANK"}}},
    {"two columns",
     "200000;VISA",
     200000,
     {{BinRecord::kBin, "200000"}, {BinRecord::kColumn10, "VISA"}}},
    {"four columns",
     "200000;A;B;C",
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, "A"},
      {BinRecord::kColumn3, "B"},
      {BinRecord::kColumn10, "C"}}},
    {"nine columns",
     "200000;A;B;C;D;E;F;G;H",
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, "A"},
      {BinRecord::kColumn3, "B"},
      {BinRecord::kType1, "C"},
      {BinRecord::kType2, "D"},
      {BinRecord::kCountry, "E"},
      {BinRecord::kColumn7, "F"},
      {BinRecord::kColumn8, "G"},
      {BinRecord::kColumn10, "H"}}},
    {"ten columns",
     "200000;A;B;C;D;E;F;G;H;I",
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, "A"},
      {BinRecord::kColumn3, "B"},
      {BinRecord::kType1, "C"},
      {BinRecord::kType2, "D"},
      {BinRecord::kCountry, "E"},
      {BinRecord::kColumn7, "F"},
      {BinRecord::kColumn8, "G"},
      {BinRecord::kColumn9, "H"},
      {BinRecord::kColumn10, "I"}}},
    {"ten columns and a final separator",
     "200000;A;B;C;D;E;F;G;H;I;",
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, "A"},
      {BinRecord::kColumn3, "B"},
      {BinRecord::kType1, "C"},
      {BinRecord::kType2, "D"},
      {BinRecord::kCountry, "E"},
      {BinRecord::kColumn7, "F"},
      {BinRecord::kColumn8, "G"},
      {BinRecord::kColumn9, "H"},
      {BinRecord::kColumn10, "I"}}},
    {"thirteen columns",
     "200000;A;B;C;D;E;F;G;H;I;J;K;L",
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, "A"},
      {BinRecord::kColumn3, "B"},
      {BinRecord::kType1, "C"},
      {BinRecord::kType2, "D"},
      {BinRecord::kCountry, "E"},
      {BinRecord::kColumn7, "F"},
      {BinRecord::kColumn8, "G"},
      {BinRecord::kColumn9, "H"},
      {BinRecord::kColumn10, "I"},
      {BinRecord::kColumn11, "J;K;L"}}},
    {"empty columns", "200000;;;;;;;;;;", 200000, {{BinRecord::kBin, "200000"}}},
    {"blanks around columns; the brand keeps those before its separator",
     "200000;  My Brand  ;  bank one ;\tdebit\t; gold ; x ; y ; z ;  0042  ;  ten ;  eleven ; "
     "more ",
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, "MY BRAND  "},
      {BinRecord::kColumn3, "BANK ONE"},
      {BinRecord::kType1, "DEBIT"},
      {BinRecord::kType2, "GOLD"},
      {BinRecord::kCountry, "X"},
      {BinRecord::kColumn7, "Y"},
      {BinRecord::kColumn8, "Z"},
      {BinRecord::kColumn9, "42"},
      {BinRecord::kColumn10, "TEN"},
      {BinRecord::kColumn11, "ELEVEN ; MORE"}}},
    {"blank columns between separators",
     "200000; ;  ;\t;x",
     200000,
     {{BinRecord::kBin, "200000"}, {BinRecord::kType2, ""}, {BinRecord::kColumn10, "X"}}},
    {"column 9 of zeros only",
     "200000;A;B;C;D;E;F;G;0000;I",
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, "A"},
      {BinRecord::kColumn3, "B"},
      {BinRecord::kType1, "C"},
      {BinRecord::kType2, "D"},
      {BinRecord::kCountry, "E"},
      {BinRecord::kColumn7, "F"},
      {BinRecord::kColumn8, "G"},
      {BinRecord::kColumn10, "I"}}},
    {"column 9 not beginning with 0",
     "200000;;;;;;;;100;",
     200000,
     {{BinRecord::kBin, "200000"}, {BinRecord::kColumn9, "100"}}},
    {"only column 9 keeps zeros off; column 8 keeps them",
     "200000;;;;;;;0007;0070;",
     200000,
     {{BinRecord::kBin, "200000"}, {BinRecord::kColumn8, "0007"}, {BinRecord::kColumn9, "70"}}},
    {"lower case is stored upper case, other bytes unchanged",
     "x1e240;visa \xe9lectron;b\xe4nk",
     123456,
     {{BinRecord::kBin, "X1E240"},
      {BinRecord::kBrand, "VISA \xe9LECTRON"},
      {BinRecord::kColumn10, "B\xe4NK"}}},
    {"plus sign", "+00001;A", 1, {{BinRecord::kBin, "+00001"}, {BinRecord::kColumn10, "A"}}},
    {"hexadecimal BIN",
     "$1E240;A",
     123456,
     {{BinRecord::kBin, "$1E240"}, {BinRecord::kColumn10, "A"}}},
    {"0X hexadecimal BIN",
     "0X1E24;A",
     7716,
     {{BinRecord::kBin, "0X1E24"}, {BinRecord::kColumn10, "A"}}},
    {"control characters around the line",
     "\x01\t 412921;visa\x02;c\x1f \t",
     412921,
     {{BinRecord::kBin, "412921"}, {BinRecord::kBrand, "VISA\x02"}, {BinRecord::kColumn10, "C"}}},
    {"long columns are cut to 255",
     "200000;" + k300 + ";" + k300 + ";;;;;;" + std::string(300, '0') + "5;" + k300 + ";" + k300,
     200000,
     {{BinRecord::kBin, "200000"},
      {BinRecord::kBrand, std::string(255, 'Q')},
      {BinRecord::kColumn3, std::string(255, 'Q')},
      // Column 9 is cut to 255 zeros first, then loses them all.
      {BinRecord::kColumn10, std::string(255, 'Q')},
      {BinRecord::kColumn11, std::string(255, 'Q')}}},
    {"long column 11 after leading blanks",
     "200000;;;;;;;;;;" + std::string(20, ' ') + std::string(254, 'a') + "bc",
     200000,
     {{BinRecord::kBin, "200000"}, {BinRecord::kColumn11, std::string(254, 'A') + "B"}}},
};

// Runs each case in a store and list of its own, so the count and both bounds can be checked
// exactly. The line is then given to ParseRecordLine directly, which must return the same slot and
// the same fields that the load stored.
TEST_F(LoaderTest, LineRules) {
  for (const LineCase& c : kLineCases) {
    BinStore store;
    PlainDisplayList list;
    LoadBinFile(dir_.Write("one.csv", c.line + "\r\n"), list, store);
    ASSERT_EQ(list.Count(), 1u) << c.what;
    // Trimming, upper-casing and cutting apply to the record only. The list gives back the line as
    // written, without its line break, even for lines that store nothing.
    EXPECT_EQ(list.Line(0), c.line) << c.what << ": the list keeps the line unchanged";
    if (c.slot == 0) {
      EXPECT_EQ(store.RecordCount(), 0u) << c.what;
      // These are the bounds of a load that stored nothing. A lowest value of 1,000,000,000 lies
      // far above the largest slot, so the first stored BIN is lower and replaces it. It differs
      // from the 100,000,000 of a newly made store, which shows that the load itself sets the
      // bound.
      EXPECT_EQ(store.LowestBin(), 1'000'000'000) << c.what;
      EXPECT_EQ(store.HighestBin(), 0) << c.what;
      continue;
    }
    EXPECT_EQ(store.RecordCount(), 1u) << c.what;
    ExpectFields(store.RecordAt(c.slot), c.fields, c.what);
    EXPECT_EQ(store.LowestBin(), c.slot) << c.what;
    EXPECT_EQ(store.HighestBin(), c.slot) << c.what;

    // ParseRecordLine splits the same way.
    std::string work;
    RecordFields fields;
    // The return value is the slot number. The fields are compared with the stored record, which
    // was checked against the table just above, so both ways of parsing are held to the same
    // expectation.
    ASSERT_EQ(ParseRecordLine(c.line, &work, &fields), c.slot) << c.what;
    for (size_t f = 0; f < BinRecord::kFieldCount; ++f) {
      EXPECT_EQ(fields[f], store.RecordAt(c.slot)->Get(static_cast<F>(f)))
          << c.what << ": " << FieldName(f);
    }
  }
}

TEST_F(LoaderTest, EmptyFileStoresNothing) {
  // A leftover line shows that the list is cleared even when the file brings no lines of its own.
  list_.Add("stale line");
  Load("");
  EXPECT_EQ(list_.Count(), 0u);
  EXPECT_EQ(store_.RecordCount(), 0u);
  EXPECT_EQ(store_.LowestBin(), 1'000'000'000);
  EXPECT_EQ(store_.HighestBin(), 0);
}

// The values come unsorted on purpose: 300000 lowers the minimum after 500000 has set it, 700000
// raises the maximum, and 400000 moves neither. The title line and 000000 count as list lines but
// store nothing, so 000000 must not pull the lowest BIN down to 0. The last line break does not
// add a seventh line.
TEST_F(LoaderTest, BoundsFollowTheStoredValues) {
  Load("BIN;BRAND\n500000;A\n300000;B\n000000;C\n700000;D\n400000;E\n");
  EXPECT_EQ(list_.Count(), 6u);
  EXPECT_EQ(store_.RecordCount(), 4u);
  EXPECT_EQ(store_.LowestBin(), 300000);
  EXPECT_EQ(store_.HighestBin(), 700000);
}

// Three lines give two records, because the second 412921 replaces the first as a whole and is not
// counted again.
TEST_F(LoaderTest, LaterLineOfTheSameBinWins) {
  Load("412921;FIRST;A\n412921;SECOND;B\n100000;X\n");
  EXPECT_EQ(store_.RecordCount(), 2u);
  ExpectFields(
      store_.RecordAt(412921),
      {{BinRecord::kBin, "412921"}, {BinRecord::kBrand, "SECOND"}, {BinRecord::kColumn10, "B"}},
      "duplicate");
}

// The load adds to whatever the store holds. The record in slot 5 stays, yet it lies below the new
// lowest BIN of 200000, so a scan from lowest to highest would miss it. A caller who wants only
// the new file's records has to empty the store first.
TEST_F(LoaderTest, LoadDoesNotEmptyTheStore) {
  store_.StoreRecord(5, RecordFields{});
  Load("200000;A\n");
  EXPECT_NE(store_.RecordAt(5), nullptr);
  EXPECT_EQ(store_.RecordCount(), 2u);
  // The bounds describe this load only.
  EXPECT_EQ(store_.LowestBin(), 200000);
}

// A BIN that is a number but lies outside 0 to 999999 raises an error, unlike 0 or text that is no
// number, which are skipped. $F4240 is 1,000,000, the first value too large, and $FFFFF is
// 1,048,575; the others are negative. Each has exactly six characters, so the whole number is read
// as the BIN.
TEST_F(LoaderTest, OutOfRangeBinStopsTheLoadAtItsLine) {
  for (const char* bad : {"-12345", "$FFFFF", "-00001", "$F4240", "-$0001", "-X0001"}) {
    BinStore store;
    PlainDisplayList list;
    const std::string text =
        std::string("300000;A\n200000;B\n\n") + bad + ";BAD\n100000;C\n400000;D\n";
    try {
      LoadBinFile(dir_.Write("bad.csv", text), list, store);
      FAIL() << bad << ": no error";
    } catch (const RangeError& e) {
      EXPECT_EQ(std::string(e.what()), "Range check error");
      EXPECT_EQ(e.line(), 4) << bad;
    }
    EXPECT_EQ(list.Count(), 6u) << bad << ": the list keeps the whole file";
    EXPECT_EQ(store.RecordCount(), 2u) << bad;
    EXPECT_NE(store.RecordAt(300000), nullptr);
    EXPECT_NE(store.RecordAt(200000), nullptr);
    EXPECT_EQ(store.RecordAt(100000), nullptr) << bad << ": lines after it are not parsed";
    // The bounds already cover the two records stored before the error, so they are usable
    // although the load did not finish.
    EXPECT_EQ(store.LowestBin(), 200000);
    EXPECT_EQ(store.HighestBin(), 300000);
  }
}

// The list is cleared before the file is opened, so it ends up empty, while the store and its
// bounds must stay as they were. The lowest BIN is set to 1,000,000 and not to the 1,000,000,000 a
// load starts with; otherwise an unwanted reset would go unnoticed.
TEST_F(LoaderTest, FileThatCannotBeOpened) {
  store_.SetLowestBin(1'000'000);
  store_.SetHighestBin(0);
  list_.Add("stale");
  const std::string missing = (dir_.path() / "none.csv").string();
  try {
    LoadBinFile(missing, list_, store_);
    FAIL() << "no error";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + missing + "\". No such file or directory");
  }
  EXPECT_EQ(list_.Count(), 0u);
  EXPECT_EQ(store_.LowestBin(), 1'000'000);
  EXPECT_EQ(store_.HighestBin(), 0);

  // On Linux a directory can be opened for reading and only the read itself fails, so a successful
  // open does not prove that there is a file to load. The caller must get the same error type in
  // both cases.
  const std::string folder = dir_.path().string();
  try {
    LoadBinFile(folder, list_, store_);
    FAIL() << "no error for a directory";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + folder + "\". Is a directory");
  }
  EXPECT_EQ(store_.RecordCount(), 0u);
  EXPECT_EQ(store_.LowestBin(), 1'000'000);
}

TEST_F(LoaderTest, NulEndsTheText) {
  // The length is given because a string built from the bare literal would stop at the embedded
  // NUL. The 29 bytes are the 28 written ones and the literal's own terminator. Reading ends at
  // the first NUL, so "300000;B" is the last line and 400000 is not loaded.
  Load(std::string("200000;A\n300000;B\0\n400000;C\n", 29));
  EXPECT_EQ(list_.Count(), 2u);
  EXPECT_EQ(list_.Line(1), "300000;B");
  EXPECT_EQ(store_.RecordCount(), 2u);
  EXPECT_EQ(store_.RecordAt(400000), nullptr);
}

// The first byte already ends the text, which leaves no lines at all rather than a single empty
// one.
TEST_F(LoaderTest, FileOfOnlyNuls) {
  Load(std::string(100000, '\0'));
  EXPECT_EQ(list_.Count(), 0u);
  EXPECT_EQ(store_.RecordCount(), 0u);
}

// A lone CR ends a line just as CR LF does. The two CRs in a row enclose an empty line, hence four
// lines but three records, and the last line counts although no break follows it.
TEST_F(LoaderTest, CrWithoutLf) {
  Load("200000;A\r300000;B\r\r400000;C");
  EXPECT_EQ(list_.Count(), 4u);
  EXPECT_EQ(store_.RecordCount(), 3u);
  ExpectFields(store_.RecordAt(400000), {{BinRecord::kBin, "400000"}, {BinRecord::kColumn10, "C"}},
               "last line without break");
}

// The middle column has 52,428,800 characters. The list keeps them all and the record keeps 255,
// but the scan must still run on to the next separator: the "c" behind it has to arrive in
// Column10.
TEST_F(LoaderTest, FiftyMegabyteSingleLine) {
  std::string line = "412921;visa;";
  line.append(50u << 20, 'b');
  line.append(";c");
  Load(line);
  EXPECT_EQ(list_.Count(), 1u);
  EXPECT_EQ(list_.Line(0).size(), line.size());
  ExpectFields(store_.RecordAt(412921),
               {{BinRecord::kBin, "412921"},
                {BinRecord::kBrand, "VISA"},
                {BinRecord::kColumn3, std::string(255, 'B')},
                {BinRecord::kColumn10, "C"}},
               "long line");
}

TEST_F(LoaderTest, BinaryGarbageNeverBreaksTheStore) {
  std::mt19937 random(20261218);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) {
    // Mostly digits, separators and breaks, so that many lines become records.
    const uint32_t r = random();
    const char* const alphabet = "0123456789;;;\r\n\n$X-+ \t\x80\xff";
    c = (r & 7) == 0 ? static_cast<char>(r >> 8) : alphabet[(r >> 8) % 25];
  }
  BinStore store;
  PlainDisplayList list;
  try {
    LoadBinFile(dir_.Write("garbage.bin", bytes), list, store);
  } catch (const RangeError& e) {
    // A BIN out of range is an acceptable end for such input, as long as the error names a line.
    // The records stored before it are still checked below.
    EXPECT_GT(e.line(), 0);
  }
  // Visits all slots instead of trusting the bounds, so a record filed outside them would be
  // examined too.
  for (int64_t v = 0; v < BinStore::kSlotCount; ++v) {
    const BinRecord* r = store.RecordAt(v);
    if (r == nullptr) continue;
    for (const std::string_view f : r->Fields()) {
      EXPECT_LE(f.size(), BinRecord::kMaxFieldLength);
      // Only a to z are ruled out, since bytes from 0x80 up are stored unchanged.
      for (const char c : f)
        ASSERT_FALSE(c >= 'a' && c <= 'z');
    }
    EXPECT_LE(r->Bin().size(), 6u);
  }
}

// A line list that is not PlainDisplayList: the loader reads the lines it is given back.
class FakeList final : public DisplayList {
 public:
  explicit FakeList(std::vector<std::string> lines) : file_lines_(std::move(lines)) {}
  void Clear() override {
    ++clears;
    lines_.clear();
  }
  // Ignores what the path points to and only records it. The lines become visible here and not in
  // the constructor, so a loader that skipped this call would see an empty list. Because exactly
  // one Clear must come first, an object serves for one load only.
  void LoadFromFile(const std::string& path) override {
    loaded_path = path;
    EXPECT_EQ(clears, 1) << "the list is cleared first";
    lines_ = file_lines_;
  }
  size_t Count() const override { return lines_.size(); }
  std::string_view Line(size_t i) const override { return lines_[i]; }

  int clears = 0;
  std::string loaded_path;

 private:
  std::vector<std::string> file_lines_;
  std::vector<std::string> lines_;
};

TEST(LoadBinFileTest, ParsesTheLinesOfAnyDisplayList) {
  // A memo's line may hold bytes a file line cannot, such as NUL: it is trimmed like a blank.
  FakeList list({"300000;a", std::string("\0 400000;b\0", 11), "junk"});
  BinStore store;
  LoadBinFile("/some/where.csv", list, store);
  EXPECT_EQ(list.loaded_path, "/some/where.csv");
  EXPECT_EQ(store.RecordCount(), 2u);
  ASSERT_NE(store.RecordAt(400000), nullptr);
  EXPECT_EQ(store.RecordAt(400000)->Column10(), "B");
}

TEST(LoadBinFileTest, PaddedAndUnpaddedListsLoadAlike) {
  // PlainDisplayList lets the loader read past each line's end; other lists make it copy the
  // end of each line first. Both must store the same records, for lines of every length.
  std::mt19937 random(42);
  // No line made from these characters can stop the load with a range error: there is no minus
  // sign, and the hexadecimal letters go up to B only, so the largest value after a prefix is
  // $BBBBB, which is 768,955.
  const std::string alphabet = "0123456789;;;;   \t$Xxab AB\x01\x80\xff;0";
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    // About seven lines in ten start with a valid six-digit BIN, roughly 14,000 of 20,000. Some
    // repeat, which is why the check below asks only for more than 10,000 records.
    if (random() % 10 < 7) line = std::to_string(100000 + random() % 900000);
    const size_t n = random() % 300;
    for (size_t k = 0; k < n; ++k)
      line.push_back(alphabet[random() % alphabet.size()]);
    text += line + "\r\n";
  }
  TempDir dir;
  const std::string path = dir.Write("random.csv", text);
  PlainDisplayList padded;
  BinStore direct;
  LoadBinFile(path, padded, direct);
  ASSERT_GE(padded.ReadablePastLineEnd(), 64u);

  std::vector<std::string> lines;
  for (size_t i = 0; i < padded.Count(); ++i)
    lines.emplace_back(padded.Line(i));
  FakeList unpadded(lines);
  // FakeList does not override this method, so it reports the base class's 0, and that selects the
  // copying path. Without this check and the one for at least 64 bytes above, both loads could
  // take the same path and the comparison would prove nothing.
  ASSERT_EQ(unpadded.ReadablePastLineEnd(), 0u);
  BinStore copying;
  LoadBinFile(path, unpadded, copying);

  EXPECT_EQ(direct.RecordCount(), copying.RecordCount());
  EXPECT_GT(direct.RecordCount(), 10000u);
  EXPECT_EQ(direct.LowestBin(), copying.LowestBin());
  EXPECT_EQ(direct.HighestBin(), copying.HighestBin());
  for (int64_t v = 0; v < BinStore::kSlotCount; ++v) {
    const BinRecord* a = direct.RecordAt(v);
    const BinRecord* b = copying.RecordAt(v);
    // Ends the test at the first slot filled in only one store, so b is known to be non-null when
    // the fields are compared.
    ASSERT_EQ(a == nullptr, b == nullptr) << v;
    if (a != nullptr) {
      ASSERT_EQ(a->Fields(), b->Fields()) << v;
    }
  }
}

}  // namespace
}  // namespace dravello
