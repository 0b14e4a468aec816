// The configuration file: profile-file reading rules, in-place writes, and write failures.
#include "config/ini_file.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/faults.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each TEST_F, so tests do not share dir_. Cases looped
// inside one test do share it: a loop must Put the file again or remove it, or the next case
// starts from what the last one left.
class IniFileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name = "Dravello.ini") const {
    return (dir_.path() / name).string();
  }
  void Put(std::string_view bytes) const { dir_.Write("Dravello.ini", bytes); }
  // Binary mode keeps CR and LF as they are on disk, so the tests can compare exact bytes. A file
  // that cannot be opened gives "<missing>", which an empty file does not.
  std::string Get() const {
    std::ifstream in(Path(), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The names in the test directory other than the configuration file itself.
  std::vector<std::string> Strays() const {
    // Whatever a write puts beside the configuration file and leaves there shows up here, so an
    // empty result after a write, failed or not, means the folder holds nothing but the file. The
    // order is whatever the directory gives; callers look at emptiness or size.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_.path())) {
      if (e.path().filename() != "Dravello.ini") names.push_back(e.path().filename().string());
    }
    return names;
  }

  testing::TempDir dir_;
};

// 27 bytes: 8 for the section line and 19 for the key line, breaks included. The tests on a full
// disk count from such sizes, so a change here moves their limits.
constexpr char kBase[] = "[BASE]\r\nKorvessa=bins.csv\r\n";

// The file is written whole, then section and key are looked up in it. An expected "<def>" means
// the key was not found.
struct ReadCase {
  const char* name;
  std::string file, section, key, expected;
};

// "<def>" and "" are different results: "k=" is a key with an empty value, while "k" without = is
// no key. Only the first section of a name is searched, so with [A] holding j and a later [a]
// holding k, looking up k in A gives the default. One pair of like quotes is dropped after the
// blanks outside it are trimmed, and blanks inside the quotes stay.
const ReadCase kReadCases[] = {
    {"exact", kBase, "BASE", "Korvessa", "bins.csv"},
    {"names ignore case", kBase, "base", "KORVESSA", "bins.csv"},
    {"file names ignore case", "[bAsE]\r\nkORVESSA=x\r\n", "BASE", "Korvessa", "x"},
    {"blanks around key and value", "[BASE]\r\n  Korvessa \t=  \tbins.csv \t \r\n", "BASE",
     "Korvessa", "bins.csv"},
    {"blanks inside the value kept", "[A]\r\nk= a  b \r\n", "A", "k", "a  b"},
    {"blanks around the section name", "  [ BASE ]  \r\nKorvessa=x\r\n", "BASE", "Korvessa", "x"},
    {"double quotes dropped", "[A]\r\nk=\"  two words  \"\r\n", "A", "k", "  two words  "},
    {"single quotes dropped", "[A]\r\nk= 'x;y' \r\n", "A", "k", "x;y"},
    {"unmatched quotes kept", "[A]\r\nk=\"abc'\r\n", "A", "k", "\"abc'"},
    {"lone quote kept", "[A]\r\nk=\"\r\n", "A", "k", "\""},
    {"empty quotes give empty", "[A]\r\nk=''\r\n", "A", "k", ""},
    {"empty value is not the default", "[A]\r\nk=\r\n", "A", "k", ""},
    {"value holds = and ;", "[A]\r\nk=a=b ; c\r\n", "A", "k", "a=b ; c"},
    {"first of duplicate keys", "[A]\r\nk=first\r\nK=second\r\n", "A", "k", "first"},
    {"first of duplicate sections", "[A]\r\nj=1\r\n[B]\r\n[a]\r\nk=late\r\n", "A", "k", "<def>"},
    {"comment line is no key", "[A]\r\n;k=commented\r\n  ; k=also\r\nk=real\r\n", "A", "k", "real"},
    {"key of another section not seen", "[A]\r\nk=a\r\n[B]\r\nj=b\r\n", "B", "k", "<def>"},
    {"key before any section not seen", "k=stray\r\n[A]\r\nj=1\r\n", "A", "k", "<def>"},
    {"line without = is no key", "[A]\r\nk\r\n", "A", "k", "<def>"},
    {"unclosed bracket opens no section", "[A]\r\n[B\r\nk=in A\r\n", "A", "k", "in A"},
    {"missing section", kBase, "BRANDS", "Korvessa", "<def>"},
    {"missing key", kBase, "BASE", "Other", "<def>"},
    {"empty file", "", "BASE", "Korvessa", "<def>"},
    {"LF line breaks", "[A]\nk=1\n[B]\nk=2\n", "B", "k", "2"},
    {"CR line breaks", "[A]\rk=1\r[B]\rk=2\r", "B", "k", "2"},
    {"last line without break", "[A]\r\nk=end", "A", "k", "end"},
    {"single-byte text kept", "[A]\r\nk=Caf\xE9 \x80\r\n", "A", "k", "Caf\xE9 \x80"},
};

// The trace puts the case's name into a failure message, since the cases all fail on the same
// line. A new IniFile per case keeps one case's text from reaching the next.
TEST_F(IniFileTest, ReadString) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    Put(c.file);
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected);
  }
}

// No case in the table has -77 as its number, so getting it back means the text was rejected and
// not that it was parsed.
constexpr int32_t kDef = -77;

// The ReadCount test uses this type too; there an expected kRefused stands for an exception
// instead of a returned number.
struct IntegerCase {
  const char* name;
  std::string value;
  int32_t expected;
};

// Decimal text must fit a signed 32-bit number, so 2147483648 gives the default. Hexadecimal is
// taken as a 32-bit pattern: 0xFFFFFFFF is -1 and 0x80000000 the smallest number, while
// 0x100000000 needs a 33rd bit and gives the default. Leading zeros do not count towards that
// width. A number followed by other text is rejected whole, so "12abc" is not 12.
const IntegerCase kIntegerCases[] = {
    {"decimal", "16", 16},
    {"leading zeros", "007", 7},
    {"negative", "-5", -5},
    {"plus sign", "+7", 7},
    {"hex 0x10", "0x10", 16},
    {"hex 0X1f", "0X1f", 31},
    {"hex with blanks", "  0x10 ", 16},
    {"quoted", "\"12\"", 12},
    {"0x alone", "0x", kDef},
    {"0x bad digit", "0xG1", kDef},
    {"sign before 0x", "-0x10", kDef},
    {"dollar is no prefix", "$10", kDef},
    {"not a number", "abc", kDef},
    {"trailing text", "12abc", kDef},
    {"fraction", "1.5", kDef},
    {"inner blank", "1 2", kDef},
    {"sign alone", "-", kDef},
    {"empty", "", kDef},
    {"largest", "2147483647", 2147483647},
    {"smallest", "-2147483648", int{INT32_MIN}},
    {"above range", "2147483648", kDef},
    {"below range", "-2147483649", kDef},
    {"far above range", "99999999999999999999999", kDef},
    {"hex 32-bit pattern", "0xFFFFFFFF", -1},
    {"hex sign bit", "0x80000000", int{INT32_MIN}},
    {"hex above 32 bits", "0x100000000", kDef},
    {"hex leading zeros", "0x0000000010", 16},
};

TEST_F(IniFileTest, ReadInteger) {
  for (const IntegerCase& c : kIntegerCases) {
    SCOPED_TRACE(c.name);
    // The value goes in unquoted and untrimmed, so the blanks and quotes of a case pass through
    // the same line reading as in ReadString. The lookup below spells both names in lower case on
    // purpose.
    Put("[TYPE1]\r\nNumOfTypes=" + c.value + "\r\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("type1", "numoftypes", kDef), c.expected);
  }
}

TEST_F(IniFileTest, ReadsWithoutFileGiveDefaultsAndCreateNothing) {
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadString("BASE", "Korvessa", "bins_iso_5_0.csv"), "bins_iso_5_0.csv");
  EXPECT_EQ(ini.ReadInteger("BRANDS", "NumOfBrands", 0), 0);
  EXPECT_EQ(ini.ReadInteger("BRANDS", "Missing", 5), 5);
  // With nothing written before it, UpdateFile must not bring an empty file into being.
  ini.UpdateFile();
  EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(IniFileTest, ReadOfADirectoryGivesDefaults) {
  // The path exists here but holds no readable text; a read treats that like a missing file and
  // does not throw.
  fs::create_directory(Path());
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadString("BASE", "Korvessa", "d"), "d");
}

TEST_F(IniFileTest, FirstRunWritesExactlyTheSevenKeys) {
  IniFile ini(Path());
  ini.WriteString("BASE", "Korvessa", "bins_iso_demo.csv");
  // The first write is on disk at once, before anything else happens.
  EXPECT_EQ(Get(), "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n");
  // Each new section goes to the end of the file, so the order of these calls is the order of the
  // sections expected below. The two NumOfTypes keys differ only by section and must not replace
  // one another.
  ini.WriteInteger("BRANDS", "NumOfBrands", 1);
  ini.WriteString("BRANDS", "Brand1", "All");
  ini.WriteInteger("TYPE1", "NumOfTypes", 1);
  ini.WriteString("TYPE1", "Type1", "All");
  ini.WriteInteger("TYPE2", "NumOfTypes", 1);
  ini.WriteString("TYPE2", "Type1", "All");
  // The writes are on disk already, so this call must add and change nothing.
  ini.UpdateFile();
  EXPECT_EQ(Get(),
            "[BASE]\r\n"
            "Korvessa=bins_iso_demo.csv\r\n"
            "[BRANDS]\r\n"
            "NumOfBrands=1\r\n"
            "Brand1=All\r\n"
            "[TYPE1]\r\n"
            "NumOfTypes=1\r\n"
            "Type1=All\r\n"
            "[TYPE2]\r\n"
            "NumOfTypes=1\r\n"
            "Type1=All\r\n");
  EXPECT_TRUE(Strays().empty());

  // A second start reads them back.
  IniFile again(Path());
  // The defaults here differ from the expected values, so a key that was lost cannot pass by
  // falling back to its default.
  EXPECT_EQ(again.ReadString("BASE", "Korvessa", ""), "bins_iso_demo.csv");
  EXPECT_EQ(again.ReadInteger("TYPE2", "NumOfTypes", 0), 1);
  EXPECT_EQ(again.ReadString("TYPE2", "Type1", "??"), "All");
}

// before and after are the bytes of the whole file, so a case also checks that lines it does not
// name stay as they were.
struct WriteCase {
  const char* name;
  std::string before, section, key, value, after;
};

// New lines take the file's own kind of break, and CR LF when the file is empty. A new key follows
// the section's last key line, or the header if there is none: with k2, a comment and a blank
// line, k3 lands right after k2. A last line without a break gets one before a new section, but a
// key added after it takes over the missing break: "[A]\nk=1" becomes "[A]\nk=1\nj=2". A replaced
// value keeps the name's spelling and the blanks around it.
const WriteCase kWriteCases[] = {
    {"new section at the end, LF kept", "; top\n[A]\nk=1\n\n", "B", "x", "1",
     "; top\n[A]\nk=1\n\n[B]\nx=1\n"},
    {"new section after a last line without break", "[A]\r\nk=1", "B", "x", "1",
     "[A]\r\nk=1\r\n[B]\r\nx=1\r\n"},
    {"new section in an empty file", "", "B", "x", "1", "[B]\r\nx=1\r\n"},
    {"new section, CR line breaks kept", "[A]\rk=1\r", "B", "x", "1", "[A]\rk=1\r[B]\rx=1\r"},
    {"new key after the last key, before comments and blanks",
     "[A]\r\nk1=1\r\n; note\r\nk2=2\r\n; tail\r\n\r\n[B]\r\nz=9\r\n", "a", "k3", "3",
     "[A]\r\nk1=1\r\n; note\r\nk2=2\r\nk3=3\r\n; tail\r\n\r\n[B]\r\nz=9\r\n"},
    {"new key in a section without keys", "[A]\n; only a comment\n[B]\n", "A", "k", "1",
     "[A]\nk=1\n; only a comment\n[B]\n"},
    {"new key in the last section without break", "[A]\nk=1", "A", "j", "2", "[A]\nk=1\nj=2"},
    {"new key goes to the first of duplicate sections", "[A]\nk=1\n[B]\n[A]\nm=2\n", "A", "j", "3",
     "[A]\nk=1\nj=3\n[B]\n[A]\nm=2\n"},
    {"value replaced, name and blanks kept", "[A]\r\n  Key =  old value  \r\nother=1\r\n", "a",
     "KEY", "new", "[A]\r\n  Key =  new  \r\nother=1\r\n"},
    {"quoted value replaced whole", "[A]\nk=\"old\"\n", "A", "k", "new", "[A]\nk=new\n"},
    {"empty value filled", "[A]\nk=\nj=  \n", "A", "j", "v", "[A]\nk=\nj=  v\n"},
    {"first of duplicate keys replaced", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
    {"value replaced on a last line without break", "[A]\nk=1", "A", "k", "22", "[A]\nk=22"},
    {"other bytes untouched",
     "\xEF\xBB\xBF; Caf\xE9\r\n[A]\r\nk=1 \t\r\ngarbage line\r\n\x80\xFF\r\n", "A", "k", "2",
     "\xEF\xBB\xBF; Caf\xE9\r\n[A]\r\nk=2 \t\r\ngarbage line\r\n\x80\xFF\r\n"},
};

TEST_F(IniFileTest, Write) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    Put(c.before);
    IniFile ini(Path());
    ini.WriteString(c.section, c.key, c.value);
    // The bytes are compared before the object is read again, so a write that waits for a later
    // call would fail here.
    EXPECT_EQ(Get(), c.after);
    // The same object must see its own write. The values in the table have no outer blanks or
    // quotes, so they read back unchanged.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.value);
    EXPECT_TRUE(Strays().empty());
  }
}

TEST_F(IniFileTest, WriteIntegerIsPlainDecimal) {
  IniFile ini(Path());
  // There is no file yet: this first write creates it with its section, and the second adds a key
  // to that section.
  ini.WriteInteger("A", "n", -12);
  ini.WriteInteger("A", "m", 2147483647);
  EXPECT_EQ(Get(), "[A]\r\nn=-12\r\nm=2147483647\r\n");
  EXPECT_EQ(ini.ReadInteger("A", "n", 0), -12);
}

TEST_F(IniFileTest, ReadsFollowChangesMadeOutside) {
  Put("[A]\r\nk=1\r\n");
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
  // The object has already read the old text, so this shows that it notices a file replaced
  // without its knowledge.
  Put("[A]\r\nk=1234\r\n");
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1234);
  ini.WriteString("A", "j", "x");  // written on top of the changed file, not a stale copy
  EXPECT_EQ(Get(), "[A]\r\nk=1234\r\nj=x\r\n");
}

TEST_F(IniFileTest, UnwritableLocationFails) {
  // as_directory chooses which obstacle is set up, and reason is the system's text for it, which
  // ends the exception's message.
  struct Case {
    const char* name;
    bool as_directory;
    std::string reason;
  };
  const Case cases[] = {
      {"parent directory missing", false, "No such file or directory"},
      {"path is a directory", true, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    if (c.as_directory) {
      path = Path();
      fs::create_directory(path);
    } else {
      // A write does not create missing parent folders; it fails instead.
      path = (dir_.path() / "no/such/dir/Dravello.ini").string();
    }
    IniFile ini(path);
    try {
      ini.WriteString("BASE", "Korvessa", "bins_iso_demo.csv");
      // Reached only when no exception came; without it a write that wrongly succeeds would pass
      // unnoticed.
      ADD_FAILURE() << "the write did not fail";
    } catch (const IniWriteError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ". " + c.reason);
    }
    // fs::remove takes away a directory only when it is empty and throws otherwise, so this also
    // shows that the failed write left nothing inside it.
    if (c.as_directory) fs::remove(path);
    EXPECT_TRUE(Strays().empty());
  }
}

// A full disk (a file size limit): the write fails with the system's reason, and the file, the
// cached copy and the folder are as they were.
TEST_F(IniFileTest, FullDiskLeavesTheFileAsItWas) {
  const std::string before = "[BASE]\r\nKorvessa=bins.csv\r\n";
  Put(before);
  IniFile ini(Path());
  // The starting text makes the comparison below fail when no exception is thrown.
  std::string message = "no error";
  {
    // The limit is 27 + 4 = 31 bytes, while the new file needs 52: 10 more for the section line
    // and 15 for the key line. The old text fits and the new does not, so the write breaks off
    // partway. The block ends the limit's object before the checks.
    testing::FullDiskAt full(before.size() + 4);
    try {
      ini.WriteString("BRANDS", "NumOfBrands", "1");
    } catch (const IniWriteError& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "Unable to write to " + Path() + ". File too large");
  EXPECT_EQ(Get(), before);
  EXPECT_TRUE(Strays().empty());
  // -1 is the default and not the 1 of the failed write: the object must not keep a value that
  // never reached the disk.
  EXPECT_EQ(ini.ReadInteger("BRANDS", "NumOfBrands", -1), -1);
  EXPECT_EQ(ini.ReadString("BASE", "Korvessa", ""), "bins.csv");
}

// A list replaces its count and entries in place and adds the missing ones, one file write for
// all; every other line stays, and a reader gets the list back.
TEST_F(IniFileTest, WriteListKeepsEveryOtherLine) {
  // The section and the count key are in lower case and Brand2 is missing, so one call has to
  // match names in another case, replace lines in place and add a line.
  Put("; comment\r\n[BASE]\r\nKorvessa = bins.csv\r\n\r\n[brands]\r\nnumofbrands=3\r\n"
      "Brand1=OLD\r\nBrand3=KEPT ABOVE\r\n[TYPE1]\r\nNumOfTypes=0\r\n");
  IniFile ini(Path());
  // The count goes from 3 to 2 on its own line, whose spelling stays. Brand1 is replaced, and
  // Brand2 is added after Brand3, the section's last key line. Brand3 stays in the file although
  // it is now above the count.
  ini.WriteList(kBrandListKeys, {"All", "VISA"});
  ini.WriteList(kType2ListKeys, {"All"});
  EXPECT_EQ(Get(),
            "; comment\r\n[BASE]\r\nKorvessa = bins.csv\r\n\r\n[brands]\r\n"
            "numofbrands=2\r\nBrand1=All\r\nBrand3=KEPT ABOVE\r\nBrand2=VISA\r\n"
            "[TYPE1]\r\nNumOfTypes=0\r\n[TYPE2]\r\nNumOfTypes=1\r\nType1=All\r\n");
  // Brand3 is not returned, as the count of 2 decides which numbers are entries and not the lines
  // present.
  EXPECT_EQ(ini.ReadList(kBrandListKeys), (std::vector<std::string>{"All", "VISA"}));
  EXPECT_EQ(IniFile(Path()).ReadList(kType1ListKeys), std::vector<std::string>{});
}

TEST_F(IniFileTest, WriteListOnAFullDiskLeavesTheFileAsItWas) {
  const std::string before = "[BRANDS]\r\nNumOfBrands=1\r\nBrand1=All\r\n";
  Put(before);
  IniFile ini(Path());
  std::string message = "no error";
  {
    // The limit is 37 + 4 = 41 bytes, but the file with three brands needs 69, so the failure
    // comes after the old length has been passed.
    testing::FullDiskAt full(before.size() + 4);
    try {
      ini.WriteList(kBrandListKeys, {"All", "MASTERCARD", "VISA"});
    } catch (const IniWriteError& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "Unable to write to " + Path() + ". File too large");
  EXPECT_EQ(Get(), before);
  EXPECT_TRUE(Strays().empty());
  // Read through the object that failed: it must still give the one old entry, neither the new
  // count nor a part of the new list.
  EXPECT_EQ(ini.ReadList(kBrandListKeys), std::vector<std::string>{"All"});
}

// Several lists go into the file with one replacement: when the disk has room for the first list
// but not for all, none is written.
TEST_F(IniFileTest, WriteListsWritesAllOrNone) {
  const std::string before = kBase;
  Put(before);
  IniFile ini(Path());
  const std::vector<std::string> brands = {"All", "MASTERCARD", "VISA"};
  const std::vector<std::string> types = {"All", "CREDIT", "DEBIT", "PREPAID"};
  const std::string brands_section =
      "[BRANDS]\r\nNumOfBrands=3\r\nBrand1=All\r\nBrand2=MASTERCARD\r\nBrand3=VISA\r\n";
  std::string message = "no error";
  {
    // 27 bytes of old text, 69 of brands and 8 more make 104, which ends inside the 9 bytes of the
    // [TYPE1] line. The complete result needs 172. Writing list by list would leave the brands in
    // the file, and the check on Get below would catch that.
    testing::FullDiskAt full(before.size() + brands_section.size() + 8);
    try {
      ini.WriteLists({{kBrandListKeys, brands}, {kType1ListKeys, types}});
    } catch (const IniWriteError& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "Unable to write to " + Path() + ". File too large");
  EXPECT_EQ(Get(), before);
  EXPECT_TRUE(Strays().empty());

  // The same call on the same object now succeeds, so a failed write does not leave the object
  // unusable.
  ini.WriteLists({{kBrandListKeys, brands}, {kType1ListKeys, types}});
  EXPECT_EQ(Get(), before + brands_section +
                       "[TYPE1]\r\nNumOfTypes=4\r\nType1=All\r\nType2=CREDIT\r\nType3=DEBIT\r\n"
                       "Type4=PREPAID\r\n");
}

// The lists and a key at once give the bytes of WriteLists and then WriteString, in one
// replacement of the file: a full disk leaves it as it was, the key's old value too.
TEST_F(IniFileTest, WriteListsAndStringGivesTheBytesOfBothAllOrNone) {
  const std::vector<std::string> brands = {"All", "VISA"};
  const ListKeys shared{"BASE", "NumOfBrands", "Brand"};  // lists written key by key
  struct Case {
    const char* name;
    std::string file;
    // A reference, so the ListKeys named in the table must outlive it; shared is declared before
    // the table for that.
    const ListKeys& keys;
  };
  // The cases cover a key that exists, one whose section must be added, one whose section also
  // takes the list, and a file that already holds the result.
  const Case cases[] = {
      {"key in place", kBase, kBrandListKeys},
      {"new key and section", "[BRANDS]\nBrand1=x\n", kBrandListKeys},
      {"list in the key's section", "[BASE]\r\nKorvessa=a.csv\r\n", shared},
      {"nothing changes",
       "[BASE]\rKorvessa=new.csv\r[BRANDS]\rNumOfBrands=2\rBrand1=All\r"
       "Brand2=VISA\r",
       kBrandListKeys},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("apart.ini", c.file);
    IniFile apart(Path("apart.ini"));
    // apart.ini takes the two steps one after the other and serves as the expected result for the
    // single call.
    apart.WriteLists({{c.keys, brands}});
    // The blanks around both names are not part of them: this must find the existing [BASE] and
    // Korvessa and not add new ones.
    apart.WriteString(" BASE ", " Korvessa ", "new.csv");
    Put(c.file);
    IniFile ini(Path());
    {
      // The limit is the present size, so a result that is longer by one byte fails. In the last
      // case the result equals the file, and the call must get through.
      testing::FullDiskAt full(c.file.size());
      try {
        ini.WriteListsAndString({{c.keys, brands}}, " BASE ", " Korvessa ", "new.csv");
        // Only a call that did not throw comes here, and that is allowed for the unchanged file
        // alone.
        EXPECT_EQ(std::string(c.name), "nothing changes");
      } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + Path() + ". File too large");
      }
    }
    EXPECT_EQ(Get(), c.file);
    // A new object reads from disk, while ini went through the failed write. Both must give the
    // same value, which is "none" where the file has no [BASE].
    EXPECT_EQ(ini.ReadString("BASE", "Korvessa", "none"),
              IniFile(Path()).ReadString("BASE", "Korvessa", "none"));
    EXPECT_TRUE(Strays().size() == 1);  // apart.ini alone
    ini.WriteListsAndString({{c.keys, brands}}, " BASE ", " Korvessa ", "new.csv");
    std::ifstream in(Path("apart.ini"), std::ios::binary);
    // The empty braces become a default istreambuf_iterator, which marks the end of the stream.
    EXPECT_EQ(Get(), std::string(std::istreambuf_iterator<char>(in), {}));
  }
}

// IniValueFor gives the text to write so that the reader gives back the text as it was.
TEST_F(IniFileTest, ValuesReadBackAsWritten) {
  struct Case {
    const char* name;
    std::string text, written;
  };
  // Quotes are added only where the reader would otherwise change the text: blanks at the ends
  // would be trimmed, and a like pair around it would be dropped. For the text 'Q' the file gets
  // "'Q'", the reader drops the outer pair and 'Q' is left. Quotes that do not pair are kept by
  // the reader, so those texts are written as they are.
  const Case cases[] = {
      {"plain", "VISA", "VISA"},
      {"blank inside", "VISA ELECTRON", "VISA ELECTRON"},
      {"empty", "", ""},
      {"blank after", "VISA ", "\"VISA \""},
      {"tab before", "\tX", "\"\tX\""},
      {"in quotes", "\"Q\"", "\"\"Q\"\""},
      {"in single quotes", "'Q'", "\"'Q'\""},
      {"one quote", "\"Q", "\"Q"},
      {"unlike quotes", "'Q\"", "'Q\""},
      {"a quote alone", "\"", "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string value = IniValueFor(c.text);
    EXPECT_EQ(value, c.written);
    IniFile ini(Path());
    // The file stays from case to case, so after the first one this replaces an existing value,
    // quotes included.
    ini.WriteString("BRANDS", "Brand1", value);
    // A new object has to take the value from disk, so nothing remembered by ini can hide a bad
    // write.
    EXPECT_EQ(IniFile(Path()).ReadString("BRANDS", "Brand1", "??"), c.text);
  }
}

// Stands in the expected column for a count that must throw; no case expects -1000 as a returned
// count.
constexpr int kRefused = -1000;

TEST_F(IniFileTest, ReadCount) {
  // The bound itself is allowed, so 1000000 passes and 1000001 is refused. The bound holds at the
  // top only: -3 comes back as it is. Text that is no number counts as 0, like a missing key.
  const IntegerCase cases[] = {
      {"within the bound", "5", 5},
      {"the bound", "1000000", 1000000},
      {"zero", "0", 0},
      {"negative reads nothing", "-3", -3},
      {"not a number", "many", 0},
      {"above the bound", "1000001", kRefused},
      {"a typo", "2000000000", kRefused},
      {"hexadecimal above", "0x7FFFFFFF", kRefused},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put("[TYPE1]\r\nNumOfTypes=1\r\n[TYPE2]\r\nNumOfTypes = " + c.value + "\r\n");
    IniFile ini(Path());
    // TYPE1 is read in each case, also where TYPE2 is refused: a bad count spoils its own key and
    // not the whole file.
    EXPECT_EQ(ini.ReadCount("TYPE1", "NumOfTypes"), 1);
    EXPECT_EQ(ini.ReadCount("TYPE2", "Missing"), 0);
    if (c.expected != kRefused) {
      EXPECT_EQ(ini.ReadCount("TYPE2", "NumOfTypes"), c.expected);
      continue;
    }
    try {
      ini.ReadCount("TYPE2", "NumOfTypes");
      ADD_FAILURE() << "the count was not refused";
    } catch (const IniCountError& e) {
      // The message repeats the value as the file spells it, so 0x7FFFFFFF is shown in hexadecimal
      // and not as 2147483647.
      EXPECT_EQ(std::string(e.what()), "NumOfTypes=" + c.value + " in section [TYPE2] of \"" +
                                           Path() +
                                           "\" is more than the 1000000 entries a list may hold");
    }
  }
}

// The index holds the section and key lines, not every line: 20 MB of blank lines around a few
// keys cost their bytes and a few index entries, and read and write as usual.
TEST_F(IniFileTest, IndexGrowsWithTheEntriesNotTheLines) {
  // 10485760 empty lines, used once before the section and once after the key. The 5242880 CR LF
  // pairs made next are as many bytes and lie between the section line and its key, so the key is
  // far from its header.
  const std::string blanks(10 * 1024 * 1024, '\n');
  std::string crlf_blanks;
  for (int i = 0; i < 5 * 1024 * 1024; ++i)
    crlf_blanks += "\r\n";
  Put(blanks + "[A]\n" + crlf_blanks + "k=1\n" + blanks);
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
  // Two lines, [A] and k=1, are what the index has to hold. An entry per line would need millions,
  // so a bound of 16 leaves room for spare capacity and nothing like that.
  EXPECT_LE(ini.IndexCapacity(), 16u);
  ini.WriteString("A", "j", "2");
  // The new key goes straight after k=1 and not behind the blank lines at the end, and it ends in
  // LF although the file holds many CR LF breaks too.
  EXPECT_EQ(Get(), blanks + "[A]\n" + crlf_blanks + "k=1\nj=2\n" + blanks);
  EXPECT_LE(ini.IndexCapacity(), 16u);
}

// A list read in one walk gives what reading each numbered key would: the first line of a name,
// keys in any letter case and with blanks around, in number order whatever the order of the
// lines; leading zeros, keys above the count, other prefixes and a second section of the name are
// no entries. The sparse form holds the same entries with the missing ones only counted.
TEST_F(IniFileTest, ListsReadAsTheirKeysRead) {
  struct Case {
    const char* name;
    std::string text;
  };
  // With gaps, a count of 6 and lines for 2 and 5 give the present entries "first" and "q" and 4
  // missing. In the case without entries none of the lines counts, so a count of 3 gives 3
  // missing. The long number does not fit 32 bits and must not wrap round to a small one.
  const Case cases[] = {
      {"in order", "[BRANDS]\r\nNumOfBrands=3\r\nBrand1=All\r\nBrand2=AMEX\r\nBrand3=VISA\r\n"},
      {"shuffled", "[BRANDS]\r\nNumOfBrands=4\r\nBrand3=C\r\nBrand1=A\r\nBrand4=D\r\nBrand2=B\r\n"},
      {"gaps and the first of a name",
       "[BRANDS]\r\nNumOfBrands=6\r\nBrand2=first\r\nbrand2=second\r\n BRAND5 = \"q\" \r\n"},
      {"not entries",
       "[BRANDS]\r\nNumOfBrands=3\r\nBrand01=zero\r\nBrand4=above\r\nBrandX1=x\r\n"
       "Brand1x=y\r\nBrand-1=m\r\nBrand=n\r\nType1=t\r\n;Brand2=comment\r\n"
       "[BRANDS]\r\nBrand3=second section\r\n"},
      {"no count", "[BRANDS]\r\nBrand1=A\r\n"},
      {"negative count", "[BRANDS]\r\nNumOfBrands=-2\r\nBrand1=A\r\n"},
      {"hexadecimal count", "[BRANDS]\r\nNumOfBrands=0x3\r\nBrand3=C\r\n"},
      {"no section", "[TYPE1]\r\nNumOfBrands=2\r\nBrand1=A\r\n"},
      {"a long number", "[BRANDS]\r\nNumOfBrands=2\r\nBrand10000000001=A\r\nBrand2=B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.text);
    IniFile ini(Path());
    // For a negative count the loop below does not run, so the expected list is empty and nothing
    // is missing.
    const int32_t count = ini.ReadCount("BRANDS", "NumOfBrands");
    std::vector<std::string> by_key;
    std::vector<std::string> present;
    for (int32_t i = 1; i <= count; ++i) {
      by_key.push_back(ini.ReadString("BRANDS", "Brand" + std::to_string(i), kMissingListEntry));
      // Read a second time with a default that no value in the table equals, which tells a missing
      // key from one that is there.
      const std::string value = ini.ReadString("BRANDS", "Brand" + std::to_string(i), "\x01");
      if (value != "\x01") present.push_back(value);
    }
    EXPECT_EQ(ini.ReadList(kBrandListKeys), by_key);
    const SparseList sparse = ini.ReadSparseList(kBrandListKeys);
    EXPECT_EQ(sparse.present, present);
    // The two parts of the sparse form add up to the count: each number is either in present or
    // counted in missing.
    EXPECT_EQ(sparse.missing, static_cast<int64_t>(by_key.size() - present.size()));
  }
}

// The largest counts with no entries cost nothing per missing entry; their entries are counted.
TEST_F(IniFileTest, ListsAtTheLargestCountWithoutEntries) {
  Put("[BRANDS]\r\nNumOfBrands=1000000\r\nBrand7=VISA\r\n[TYPE1]\r\nNumOfTypes=1000000\r\n");
  IniFile ini(Path());
  const SparseList brands = ini.ReadSparseList(kBrandListKeys);
  EXPECT_EQ(brands.present, std::vector<std::string>{"VISA"});
  EXPECT_EQ(brands.missing, 999999);
  const SparseList types = ini.ReadSparseList(kType1ListKeys);
  // No capacity means that the vector was not even given storage: a count of a million without
  // entries reserves nothing.
  EXPECT_EQ(types.present.capacity(), 0u);
  EXPECT_EQ(types.missing, 1000000);
  // Unlike the sparse form, the full list has a string for each number up to the count, present or
  // not.
  const std::vector<std::string> full = ini.ReadList(kBrandListKeys);
  // ASSERT and not EXPECT, because the checks below index up to 999999 and would run past the end
  // of a shorter list.
  ASSERT_EQ(full.size(), 1000000u);
  // Numbers start at 1 and the vector at 0, so Brand7 is at index 6.
  EXPECT_EQ(full[6], "VISA");
  EXPECT_EQ(full[0], kMissingListEntry);
  EXPECT_EQ(full[999999], kMissingListEntry);
}

// A long list, read in pieces at once, gives what its lines say taken in the file's order: of the
// lines of one number the first, keys in any letter case, numbers above the count or written with
// a leading zero no entries, whatever the order of the lines. Its views hold the same entries.
TEST_F(IniFileTest, LongListsReadAsTheirLinesSay) {
  struct Case {
    const char* name;
    int32_t count;
    int lines;
    int32_t largest;  // numbers are drawn from 1 to this
  };
  // In the first case 400000 lines share 300000 numbers, so some numbers must repeat. In the
  // second the numbers go up to 400000 with a count of 250000, so many lines are above the count.
  const Case cases[] = {
      {"every number, some twice", 300000, 400000, 300000},
      {"gaps and numbers above the count", 250000, 300000, 400000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> first(static_cast<size_t>(c.count) + 1);  // by number; "" none
    std::string file = "[BRANDS]\r\nNumOfBrands=" + std::to_string(c.count) + "\r\n";
    // The fixed start and the multiply-and-add step below give the same file in each run, so a
    // failure can be repeated. The arithmetic is unsigned, where overflow wraps and is well
    // defined.
    uint64_t state = 11;
    for (int i = 0; i < c.lines; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // The upper 31 bits are taken, as the low bits of such a generator repeat after few steps.
      // The result is the one source for the number and for how the line is written.
      const uint64_t pick = state >> 33;
      const int32_t number = 1 + static_cast<int32_t>(pick % static_cast<uint64_t>(c.largest));
      const std::string value = "V" + std::to_string(i);
      // The list must give the value without these quotes, so the expected entry below is value
      // and not written.
      const std::string written = pick % 5 == 0 ? "\"" + value + "\"" : value;
      // A leading zero makes a line such as Brand0123, which is no entry, so it must not take the
      // place of a later Brand123.
      const bool zero = pick % 97 == 0;
      file += (pick % 4 == 0 ? "bRAND" : "Brand") + std::string(zero ? "0" : "") +
              std::to_string(number) + (pick % 6 == 0 ? " = " : "=") + written + "\r\n";
      // The file's first line of a number wins, so a filled slot is left alone. Values begin with
      // V and are not empty, which lets "" mean that no line came yet.
      if (!zero && number <= c.count && first[static_cast<size_t>(number)].empty())
        first[static_cast<size_t>(number)] = value;
    }
    // A section after the long one checks that the walk stops at its end.
    file += "[TYPE1]\r\nType1=not a brand\r\n";
    Put(file);
    std::vector<std::string> full;
    std::vector<std::string> present;
    // Slot 0 belongs to no number and is skipped. Going up by number puts the expected entries in
    // number order, whatever the order of the lines.
    for (size_t n = 1; n < first.size(); ++n) {
      full.push_back(first[n].empty() ? kMissingListEntry : first[n]);
      if (!first[n].empty()) present.push_back(first[n]);
    }
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadList(kBrandListKeys), full);
    const SparseList sparse = ini.ReadSparseList(kBrandListKeys);
    EXPECT_EQ(sparse.present, present);
    EXPECT_EQ(sparse.missing, static_cast<int64_t>(full.size() - present.size()));
    const SparseListView view = ini.ReadSparseListView(kBrandListKeys);
    // The views are copied into strings for the comparison, before another call on ini.
    EXPECT_EQ(std::vector<std::string>(view.present.begin(), view.present.end()), present);
    EXPECT_EQ(view.missing, sparse.missing);
  }
}

// Several lists read from one copy give what each read alone gives; a refused count leaves its
// list empty with its error, and the others are read.
TEST_F(IniFileTest, SeveralListsReadAtOnce) {
  // Of the three lists the first has a count above the bound, the second has its lines out of
  // order, and the third has a quoted entry and a gap at 1.
  Put("[BRANDS]\r\nNumOfBrands=2000000\r\nBrand1=A\r\n[TYPE1]\r\nNumOfTypes=3\r\nType2=B\r\n"
      "Type1=A\r\n[TYPE2]\r\nNumOfTypes=2\r\nType2=\"Q\"\r\n");
  IniFile ini(Path());
  std::vector<std::exception_ptr> refused;
  // refused gets one slot per list in the order of the keys. A slot stays null where the list was
  // read, so the call itself does not throw for a bad count.
  const std::vector<SparseListView> lists =
      ini.ReadSparseListViews({kBrandListKeys, kType1ListKeys, kType2ListKeys}, &refused);
  ASSERT_EQ(lists.size(), 3u);
  ASSERT_EQ(refused.size(), 3u);
  // Must stop the test when null, since rethrowing a null exception_ptr is undefined.
  ASSERT_TRUE(refused[0]);
  try {
    std::rethrow_exception(refused[0]);
  } catch (const IniCountError& e) {
    EXPECT_EQ(std::string(e.what()), "NumOfBrands=2000000 in section [BRANDS] of \"" + Path() +
                                         "\" is more than the 1000000 entries a list may hold");
  }
  EXPECT_TRUE(lists[0].present.empty());
  EXPECT_EQ(lists[0].missing, 0);
  // Copied before the next call, as the views hold until then.
  std::vector<std::vector<std::string>> copies;
  // The refused list is copied too, as an empty vector, so that copies and lists have the same
  // indexes.
  for (const SparseListView& list : lists)
    copies.emplace_back(list.present.begin(), list.present.end());
  // Holds the keys of the second and third list only, hence the k - 1 below: k = 1 takes the first
  // pointer here.
  const ListKeys* keys[] = {&kType1ListKeys, &kType2ListKeys};
  for (size_t k = 1; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(refused[k]);
    // A further call on ini, after which the views' text may not be read; that is why copies and
    // not lists is compared.
    const SparseList alone = ini.ReadSparseList(*keys[k - 1]);
    EXPECT_EQ(copies[k], alone.present);
    EXPECT_EQ(lists[k].missing, alone.missing);
  }
}

TEST_F(IniFileTest, NamesThatWouldBreakTheFileAreRefused) {
  struct Case {
    const char* name;
    std::string section, key, value;
  };
  // Each of these would change how the file reads: a value "v\r\n[B]" would open a new section,
  // and a key ";k" would turn its line into a comment. A key of blanks counts as empty, as names
  // are trimmed.
  const Case cases[] = {
      {"empty section", "", "k", "v"},         {"] in section", "A]B", "k", "v"},
      {"empty key", "A", "  ", "v"},           {"= in key", "A", "a=b", "v"},
      {"comment key", "A", ";k", "v"},         {"line break in value", "A", "k", "v\r\n[B]"},
      {"line break in key", "A", "k\nj", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("[A]\r\nk=1\r\n");
    IniFile ini(Path());
    // The refusal is an invalid_argument and not an IniWriteError: the arguments are at fault and
    // not the disk, and the file is not touched.
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), std::invalid_argument);
    EXPECT_EQ(Get(), "[A]\r\nk=1\r\n");
  }
}

// A list with a key or a value that would break the file is refused whole, with the message of
// its first such write, and the file stays as it was.
TEST_F(IniFileTest, ListsThatWouldBreakTheFileAreRefused) {
  // The count key is valid and the prefix is not, so the fault shows up with the first entry's
  // key, Bra=nd1.
  const ListKeys bad_prefix{"BRANDS", "NumOfBrands", "Bra=nd"};
  struct Case {
    const char* name;
    ListKeys keys;
    std::vector<std::string> entries;
    std::string message;
  };
  // In the last case the second value has a line break too, but the key of the first entry comes
  // earlier and gives the message. In the first case two good entries precede the bad one, and
  // they must not reach the file either.
  const Case cases[] = {
      {"a break in a later value",
       kBrandListKeys,
       {"All", "VISA", "A\r\n[X]"},
       "IniFile: a value may not hold a line break"},
      {"a break in the first value",
       kBrandListKeys,
       {"A\n", "B"},
       "IniFile: a value may not hold a line break"},
      {"= in the entry keys", bad_prefix, {"All", "B\n"}, "IniFile: invalid key name \"Bra=nd1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("[BRANDS]\r\nNumOfBrands=1\r\nBrand1=All\r\n");
    IniFile ini(Path());
    try {
      ini.WriteList(c.keys, c.entries);
      ADD_FAILURE() << "the list was not refused";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(Get(), "[BRANDS]\r\nNumOfBrands=1\r\nBrand1=All\r\n");
  }
}

// Lists written at once give the bytes that writing their count and entries key by key gives
// (each write seeing the ones before): values replaced where a line of the name is, new keys
// after the section's last key line, new sections at the end, whatever the file holds.
TEST_F(IniFileTest, WriteListsGivesTheBytesOfWritingKeyByKey) {
  // Written key by key, the count gives Item2=3, and entry 2 then replaces it with Item2=VISA.
  // WriteLists must end with the same line and not with the count.
  const ListKeys count_is_an_entry{"L", "Item2", "Item"};  // the count's line is entry 2's
  const std::vector<std::string> three = {"All", "VISA", "\"Q\""};
  const std::vector<std::string> none;
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::pair<ListKeys, std::vector<std::string>>> lists;
  };
  // In the shuffled case the first brand2 line gets VISA and the duplicate below it stays, as do
  // Brand01 and the second [BRANDS]. Brand1 has no line of its own, the commented one being no
  // key, so it is added after the count line, the section's last key. With two lists in one
  // section the later one has the last word: the count ends as 1, while Type2 and Type3 of the
  // first list stay.
  const Case cases[] = {
      {"empty file", "", {{kBrandListKeys, three}, {kType1ListKeys, none}}},
      {"new sections after a last line without break",
       "[BASE]\r\nKorvessa=x",
       {{kBrandListKeys, three}, {kType2ListKeys, three}}},
      {"keys added after an unbroken last key line",
       "[BRANDS]\r\nBrand1=All",
       {{kBrandListKeys, three}, {kType1ListKeys, three}}},
      {"shuffled keys, duplicates and other names",
       "[A]\r\nk=1\r\n[brands]\r\nBRAND3 = old \r\n;Brand1=comment\r\nbrand2=b\r\nBrand2=dup\r\n"
       "Brand01=zero\r\nBrand-1=neg\r\nBrand9=above\r\nBrand=none\r\nNUMOFBRANDS=7\r\n\r\n"
       "; trailing comment\r\n[BRANDS]\r\nBrand1=second section\r\n",
       {{kBrandListKeys, three}}},
      {"a count larger than the entries",
       "[TYPE1]\r\nNumOfTypes=5\r\nType5=E\r\nType1=All\r\n",
       {{kType1ListKeys, {"All"}}, {kType2ListKeys, {"All"}}}},
      {"lists in file order unlike the call's",
       "[TYPE2]\nType1=x\n[BRANDS]\nBrand2=y\n[TYPE1]\n",
       {{kBrandListKeys, three}, {kType1ListKeys, three}, {kType2ListKeys, three}}},
      {"nothing changes", "[BRANDS]\rNumOfBrands=1\rBrand1=All\r", {{kBrandListKeys, {"All"}}}},
      {"an empty list", "[TYPE1]\r\nNumOfTypes=2\r\nType1=a\r\n", {{kType1ListKeys, none}}},
      {"two lists in one section",
       "[TYPE1]\r\nType2=old\r\n",
       {{kType1ListKeys, three}, {kType1ListKeys, {"All"}}}},
      {"a count key that is an entry key", "[L]\r\nItem3=c\r\n", {{count_is_an_entry, three}}},
      // A new line ended by a lone CR before an empty LF line takes that LF as its break.
      {"lone CRs before empty LF lines",
       "[BRANDS]\rBrand1=x\n\n\n",
       {{kBrandListKeys, three}, {kType1ListKeys, three}}},
      {"CR, LF and CR LF mixed",
       "\r[TYPE1]\n\n[TYPE1]\r\n[BRANDS]\r\nBrand2=y\n\r\n[TYPE2]\rType1=a\r\n\n",
       {{kBrandListKeys, three}, {kType1ListKeys, three}, {kType2ListKeys, three}}},
      {"LF first, then CR lines",
       "[TYPE2]\nType1=x\r\r\n[BRANDS]\r\n\n",
       {{kBrandListKeys, three}, {kType2ListKeys, {"All"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.file);
    // Both files start from the same bytes; by_key.ini is then changed one key at a time and gives
    // the expected result.
    dir_.Write("by_key.ini", c.file);
    IniFile by_key(Path("by_key.ini"));
    for (const auto& [keys, entries] : c.lists) {
      // The count goes before the entries, and the lists follow the order of the call. Both decide
      // where new lines land, so this order is part of what WriteLists must match.
      by_key.WriteInteger(keys.section, keys.count_key, static_cast<int32_t>(entries.size()));
      for (size_t i = 0; i < entries.size(); ++i)
        by_key.WriteString(keys.section, ListEntryKey(keys, static_cast<int64_t>(i) + 1),
                           entries[i]);
    }
    IniFile ini(Path());
    // The call takes a braced list whose length is fixed in the source, so each number of lists
    // needs its own branch. A case must have one to three lists; a fourth would not be passed on.
    if (c.lists.size() == 1) {
      ini.WriteLists({{c.lists[0].first, c.lists[0].second}});
    } else if (c.lists.size() == 2) {
      ini.WriteLists(
          {{c.lists[0].first, c.lists[0].second}, {c.lists[1].first, c.lists[1].second}});
    } else {
      ini.WriteLists({{c.lists[0].first, c.lists[0].second},
                      {c.lists[1].first, c.lists[1].second},
                      {c.lists[2].first, c.lists[2].second}});
    }
    std::ifstream in(Path("by_key.ini"), std::ios::binary);
    EXPECT_EQ(Get(), std::string(std::istreambuf_iterator<char>(in), {}));
  }
}

#if !defined(_WIN32)
// Reads a path outside the fixture's Get, and gives "" and not "<missing>" when the file cannot be
// opened.
std::string ReadAllOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In the data folder the file is read and written only while it, a link at its name and its
// folder are the user's or root's: a link another user planted is not followed, a file of
// theirs is neither read nor replaced. Anywhere else the file is what its name names.
TEST_F(IniFileTest, InTheDataFolderWhatBelongsToAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const std::string secret = dir_.Write("secret", kBase);
  // Mode 0600 leaves reading to the owner alone, so a link to this file would expose text that its
  // maker could not read.
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string theirs = dir_.Write("theirs.ini", kBase);
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  struct Case {
    const char* name;
    // The lambdas return nothing, which ASSERT_EQ needs. A failed ASSERT leaves just the lambda,
    // and the case goes on after it.
    std::function<void()> make;  // puts what another user planted at Path()
    std::string refusal;
  };
  const Case cases[] = {
      {"their link to a private file",
       [&] {
         // lchown below changes the owner of the link itself, where chown would follow it and give
         // away the secret file.
         fs::create_symlink(secret, Path());
         ASSERT_EQ(lchown(Path().c_str(), 65534, 65534), 0);
       },
       "The link \"" + Path() + "\" belongs to another user"},
      {"their dangling link",
       [&] {
         // The target does not exist, so a write that followed the link would create made.ini;
         // that is checked further down.
         fs::create_symlink(Path("made.ini"), Path());
         ASSERT_EQ(lchown(Path().c_str(), 65534, 65534), 0);
       },
       "The link \"" + Path() + "\" belongs to another user"},
      {"their file",
       [&] {
         fs::copy_file(theirs, Path());
         ASSERT_EQ(chown(Path().c_str(), 65534, 65534), 0);
       },
       "The file \"" + Path() + "\" belongs to another user"},
  };
  const std::vector<std::string> all = {"All"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes a link and not its target, so the secret file survives from case to case. On the
    // first pass there is nothing to remove, which is no error.
    fs::remove(Path());
    c.make();
    IniFile ini(Path(), IniFile::Place::kDataFolder);
    // A refused read is silent and gives the default, as for a missing file, although in two of
    // the cases the text behind the name has Korvessa. A refused write throws.
    EXPECT_EQ(ini.ReadString("BASE", "Korvessa", "none"), "none");
    try {
      ini.WriteLists({{kBrandListKeys, all}});
      ADD_FAILURE() << "written";
    } catch (const IniWriteError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + Path() + ". " + c.refusal);
    }
    // The single-key write must refuse as well as the list write above.
    EXPECT_THROW(ini.WriteString("BASE", "Korvessa", "x.csv"), IniWriteError);
    // Neither write may have gone through the link into its target.
    EXPECT_EQ(ReadAllOf(secret), kBase);
    EXPECT_FALSE(fs::exists(Path("made.ini")));
    // The same name taken as the caller gives it reads through the link.
    if (fs::is_symlink(Path()) && fs::exists(Path())) {
      // Only the first case comes here, as the dangling link has no target and the third case has
      // no link. Without Place::kDataFolder the owner of the link does not matter.
      EXPECT_EQ(IniFile(Path()).ReadString("BASE", "Korvessa", "none"), "bins.csv");
    }
  }
  fs::remove(Path());
}
#endif

}  // namespace
}  // namespace dravello
