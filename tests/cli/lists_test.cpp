// dravello-cli lists run end to end: the lists of a small fixture database, printed and written
// into configuration files.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_keys.h"
#include "config/ini_file.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/faults.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Result = dravello::testing::ProgramResult;
using Entries = std::vector<std::string>;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A heading, a blank line and a line of BIN 000000 (neither stored); a repeated BIN (the later
// line wins, so CORPORATE of the earlier one is no entry); empty types; a brand with a blank after
// it and one in quotes, both kept by the loader and quoted for the configuration reader; a
// Windows-1252 byte; a brand "ALL", which is no wildcard.
const char kFixture[] =
    "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;PHONE;URL\r\n"
    "493600;SWITCH/MAESTRO;EXAMPLE BANK;DEBIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;\r\n"
    "448400;VISA;EXAMPLE BANK;CREDIT;CORPORATE;CANADA;CA;CAN;124;;\r\n"
    "\r\n"
    "448400;VISA;LATER BANK;DEBIT;BUSINESS;CANADA;CA;CAN;124;;\r\n"
    "200000;PRIVATE LABEL;;;;UNITED STATES;US;USA;840;;\r\n"
    "352800;jcb;BANQUE \xC9TOILE;\xC9LITE;GOLD;JAPAN;JP;JPN;392;;\r\n"
    "490300;VISA ;;DEBIT;;;;;;;\r\n"
    "510000;\"Q\";;CREDIT;;;;;;;\r\n"
    "520000;ALL;;CREDIT;ATM;;;;;;\r\n"
    "000000;NOTHING;;ZERO;ZERO;;;;;;\r\n";

const char kFixtureSections[] =
    "[BRANDS]\r\n"
    "NumOfBrands=8\r\n"
    "Brand1=All\r\n"
    "Brand2=\"\"Q\"\"\r\n"
    "Brand3=ALL\r\n"
    "Brand4=JCB\r\n"
    "Brand5=PRIVATE LABEL\r\n"
    "Brand6=SWITCH/MAESTRO\r\n"
    "Brand7=VISA\r\n"
    "Brand8=\"VISA \"\r\n"
    "[TYPE1]\r\n"
    "NumOfTypes=4\r\n"
    "Type1=All\r\n"
    "Type2=CREDIT\r\n"
    "Type3=DEBIT\r\n"
    "Type4=\xC9LITE\r\n"
    "[TYPE2]\r\n"
    "NumOfTypes=5\r\n"
    "Type1=All\r\n"
    "Type2=ATM\r\n"
    "Type3=BUSINESS\r\n"
    "Type4=CLASSIC\r\n"
    "Type5=GOLD\r\n";

class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = dir_.Write("bins.csv", kFixture); }

  std::string PathOf(const std::string& name) const { return (dir_.path() / name).string(); }

  std::set<std::string> FileNames(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Runs dravello-cli with args; in_child, when given, runs in the child just before the program.
  Result Run(const std::vector<std::string>& args, const std::function<void()>& in_child = {}) {
    const std::string out_path = PathOf("stdout.txt");
    const std::string err_path = PathOf("stderr.txt");
    const Result result =
        dravello::testing::RunProgram(cli_path_, args, "/dev/null", out_path, err_path, in_child);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return result;
  }

  dravello::testing::TempDir dir_;
  std::string db_;
  std::string cli_path_ = DRAVELLO_CLI_PATH;
};

TEST_F(ListsTest, PrintsTheSectionsOfTheRecordsTexts) {
  const Result r = Run({"lists", "--db", db_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kFixtureSections);
  EXPECT_THAT(r.err, IsEmpty());
}

// What the program's configuration reader gets back is the records' texts exactly: the quotes
// written around "VISA " and "\"Q\"" are taken off again, and nothing else changes.
TEST_F(ListsTest, TheReaderGetsTheRecordsTextsBack) {
  const std::string printed = dir_.Write("printed.ini", Run({"lists", "--db", db_}).out);
  const std::string written = PathOf("written.ini");
  ASSERT_EQ(Run({"lists", "--db", db_, "--ini", written}).status, 0);
  for (const std::string& path : {printed, written}) {
    SCOPED_TRACE(path);
    const dravello::IniFile ini(path);
    EXPECT_EQ(ini.ReadList(dravello::kBrandListKeys),
              (Entries{"All", "\"Q\"", "ALL", "JCB", "PRIVATE LABEL", "SWITCH/MAESTRO", "VISA",
                       "VISA "}));
    EXPECT_EQ(ini.ReadList(dravello::kType1ListKeys),
              (Entries{"All", "CREDIT", "DEBIT", "\xC9LITE"}));
    EXPECT_EQ(ini.ReadList(dravello::kType2ListKeys),
              (Entries{"All", "ATM", "BUSINESS", "CLASSIC", "GOLD"}));
  }
}

TEST_F(ListsTest, AFullStandardOutputIsReported) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/full as standard output (fork, dup2)";
#else
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::string err_path = PathOf("stderr.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    const int full = open("/dev/full", O_WRONLY);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (full < 0 || err < 0) _exit(125);
    dup2(full, 1);
    dup2(err, 2);
    execl(DRAVELLO_CLI_PATH, DRAVELLO_CLI_PATH, "lists", "--db", db_.c_str(),
          static_cast<char*>(nullptr));
    _exit(126);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAll(err_path), "Cannot write to standard output. No space left on device\n");
#endif
}

TEST_F(ListsTest, ADatabaseWithoutRecordsListsAllAlone) {
  const std::string empty = dir_.Write("empty.csv", "BIN;BRAND\r\n\r\n");
  const Result r = Run({"lists", "--db", empty});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[BRANDS]\r\nNumOfBrands=1\r\nBrand1=All\r\n"
            "[TYPE1]\r\nNumOfTypes=1\r\nType1=All\r\n"
            "[TYPE2]\r\nNumOfTypes=1\r\nType1=All\r\n");
}

// --ini sets the three lists' counts and entries where they are and adds what is missing; every
// other byte stays: comments, blank lines, other sections and keys, the blanks around a value, the
// letter case of names, the file's own line breaks, keys numbered above the new count.
TEST_F(ListsTest, IniKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::string before;  // empty: no file
    std::string after;
  };
  const std::vector<Case> cases = {
      {"no file: the printed sections", "", kFixtureSections},
      {"other sections only", "; Dravello\r\n[BASE]\r\nKorvessa=bins.csv\r\n",
       std::string("; Dravello\r\n[BASE]\r\nKorvessa=bins.csv\r\n") + kFixtureSections},
      {"lists in place, odd spacing, LF breaks",
       "# kept\n[base]\n  Korvessa =  my bins.csv  \n\n[brands]\n; the brands\n"
       "  NumOfBrands =  2 \nBrand1 = All\nBRAND2=VISA\nBrand9=OLD\n\n"
       "[Other]\nNumOfBrands=7\n[type2]\nNumOfTypes=0\n",
       "# kept\n[base]\n  Korvessa =  my bins.csv  \n\n[brands]\n; the brands\n"
       "  NumOfBrands =  8 \nBrand1 = All\nBRAND2=\"\"Q\"\"\nBrand9=OLD\nBrand3=ALL\nBrand4=JCB\n"
       "Brand5=PRIVATE LABEL\nBrand6=SWITCH/MAESTRO\nBrand7=VISA\nBrand8=\"VISA \"\n\n"
       "[Other]\nNumOfBrands=7\n[type2]\nNumOfTypes=5\nType1=All\nType2=ATM\nType3=BUSINESS\n"
       "Type4=CLASSIC\nType5=GOLD\n"
       "[TYPE1]\nNumOfTypes=4\nType1=All\nType2=CREDIT\nType3=DEBIT\nType4=\xC9LITE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = PathOf("Dravello.ini");
    std::filesystem::remove(ini);
    if (!c.before.empty()) dir_.Write("Dravello.ini", c.before);
    const Result r = Run({"lists", "--db", db_, "--ini", ini});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_THAT(r.err, IsEmpty());
    EXPECT_EQ(ReadAll(ini), c.after);
    EXPECT_EQ(FileNames(dir_.path().string()), (std::set<std::string>{"Dravello.ini", "bins.csv"}));
  }
}

// A write that cannot be made changes nothing: the file keeps its bytes, nothing is left beside
// it, and the writer's message names the file (status 1). A database that cannot be loaded
// touches no file either (status 2).
TEST_F(ListsTest, RefusedWritesLeaveTheFileAsItWas) {
  const std::string old_content = "; mine\r\n[BASE]\r\nKorvessa=bins.csv\r\n";
  const std::string folder = PathOf("config");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string ini = folder + "/Dravello.ini";
  // A copy of the program in the test's folder, which any user may enter, unlike the build's.
  const std::string cli_copy = PathOf("dravello-cli");
  std::filesystem::copy_file(DRAVELLO_CLI_PATH, cli_copy);
#if !defined(_WIN32)
  ASSERT_EQ(chmod(cli_copy.c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
#endif

  [[maybe_unused]] const size_t brands_size = std::string_view(kFixtureSections).find("[TYPE1]");
  struct Case {
    const char* name;
    std::string db;
    int status;
    std::string message;
    std::function<void()> in_child;  // the fault, made in the child
    bool unwritable_folder = false;
    bool read_only_file = false;
  };
  const std::vector<Case> cases = {
    {"database missing", PathOf("missing.csv"), 2, "Cannot open file", {}},
#if defined(_WIN32)
    // Windows' form of a place that cannot be written; a full disk and a change of user would
    // need setrlimit and setuid in the child.
    {"read-only file", db_, 1, "Unable to write to " + ini, {}, false, true},
#else
    // Room for the file with its new brand list (and for the message on standard error), not
    // for all three lists: none is written.
    {"full disk", db_, 1, "Unable to write to " + ini + ". File too large",
     [&] { dravello::testing::LimitFileSize(old_content.size() + brands_size + 16); }},
    {"folder the user may not write", db_, 1, "Unable to write to " + ini,
     [] {
       if (!dravello::testing::GiveUpRoot()) _exit(77);
     },
     true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("config/Dravello.ini", old_content);
    namespace fs = std::filesystem;
    if (c.read_only_file) fs::permissions(ini, fs::perms::owner_write, fs::perm_options::remove);
#if !defined(_WIN32)
    ASSERT_EQ(chmod(ini.c_str(), 0666), 0);  // the file itself may be written
    if (c.unwritable_folder) {
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
#endif
    cli_path_ = c.unwritable_folder ? cli_copy : DRAVELLO_CLI_PATH;
    const Result r = Run({"lists", "--db", c.db, "--ini", ini}, c.in_child);
#if !defined(_WIN32)
    chmod(folder.c_str(), 0755);
#endif
    if (c.read_only_file) fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
    if (r.status == 77) GTEST_SKIP() << "cannot run without root's privileges";  // the last case
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(ReadAll(ini), old_content);
    EXPECT_EQ(FileNames(folder), std::set<std::string>{"Dravello.ini"});
  }
}

TEST_F(ListsTest, AnIniThatIsNoFileIsNeitherReadNorReplaced) {
  const std::string folder = PathOf("Dravello.ini");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const Result r = Run({"lists", "--db", db_, "--ini", folder});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Unable to write to " + folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
// written anywhere.
TEST_F(ListsTest, AnEmptyIniNameIsBadUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"lists", "--db", db_, "--ini", ""},
        std::vector<std::string>{"lists", "--db", db_, "--ini="},
        std::vector<std::string>{"lists", "--db", PathOf("missing.csv"), "--ini", ""}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Result r = Run(args);
    EXPECT_EQ(r.status, 64);
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_THAT(r.err, ::testing::StartsWith("dravello-cli: --ini: the file name is empty\n"));
    EXPECT_THAT(r.err, Not(HasSubstr("Unable to write")));
    EXPECT_EQ(FileNames(dir_.path().string()), std::set<std::string>{"bins.csv"});
  }
}
