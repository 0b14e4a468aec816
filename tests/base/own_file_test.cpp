// Files of the user's data folder: what belongs to another user (a folder, a file, a link they
// planted) is refused by name, and the writer creates, follows and replaces nothing there.
#include "base/own_file.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_writer.h"
#include "gtest/gtest.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

using testing::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if defined(_WIN32)
// Windows keeps no owners the program could see, and its links need a privilege: every file of
// the folder is the user's.
TEST(OwnFileTest, EveryFileIsTheUsersOnWindows) {
  TempDir dir;
  const std::string path = dir.Write("Dravello.ini", "old");
  EXPECT_EQ(OwnFileRefusal(path), "");
  EXPECT_EQ(OwnFileRefusal((dir.path() / "missing.ini").string()), "");
  FileWriter file;
  ASSERT_TRUE(file.OpenOwn(path));
  ASSERT_TRUE(file.Append("new") && file.Commit());
  EXPECT_EQ(ReadAll(path), "new");
}
#else

// A user id no file of the test machine belongs to ("nobody").
constexpr unsigned kOtherUser = 65534;

struct Case {
  const char* name;
  // Makes the fixture in dir (a folder of the caller's) and returns the path to check.
  std::function<std::string(const TempDir& dir)> make;
  // The refusal, %s standing for dir; empty: the file is the caller's.
  std::string refusal;
  // The file that must keep its bytes ("" for none) and the one that must not appear.
  std::string kept, not_made;
  // Gives something to kOtherUser: needs root.
  bool needs_other_user = true;
};

void GiveAway(const std::filesystem::path& path) {
  ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

std::string In(const TempDir& dir, const std::string& text) {
  std::string out = text;
  for (size_t at = out.find("%s"); at != std::string::npos; at = out.find("%s"))
    out.replace(at, 2, dir.path().string());
  return out;
}

// Each path is checked, then written through OpenOwn: what is refused names the folder, link or
// file that belongs to another user, and neither a file at the end of a link nor a new one is
// made; what is the caller's is written as FileWriter::Open writes it.
TEST(OwnFileTest, WhatBelongsToAnotherUserIsRefusedByName) {
  const std::vector<Case> cases = {
      {"missing file in the caller's folder",
       [](const TempDir& dir) { return (dir.path() / "Dravello.ini").string(); }, "", "", "",
       false},
      {"the caller's file", [](const TempDir& dir) { return dir.Write("Dravello.ini", "old"); }, "",
       "", "", false},
      {"the caller's link to its file",
       [](const TempDir& dir) {
         dir.Write("real.ini", "old");
         std::filesystem::create_symlink("real.ini", dir.path() / "Dravello.ini");
         return (dir.path() / "Dravello.ini").string();
       },
       "", "", "", false},
      {"dangling link of another user",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.path() / "root-only");
         std::filesystem::create_symlink(dir.path() / "root-only/made.csv",
                                         dir.path() / "bins_iso_demo.csv");
         GiveAway(dir.path() / "bins_iso_demo.csv");
         return (dir.path() / "bins_iso_demo.csv").string();
       },
       "The link \"%s/bins_iso_demo.csv\" belongs to another user", "", "root-only/made.csv"},
      {"link of another user to the caller's private file",
       [](const TempDir& dir) {
         const std::string secret = dir.Write("secret", "old");
         chmod(secret.c_str(), 0600);
         std::filesystem::create_symlink(secret, dir.path() / "Dravello.ini");
         GiveAway(dir.path() / "Dravello.ini");
         return (dir.path() / "Dravello.ini").string();
       },
       "The link \"%s/Dravello.ini\" belongs to another user", "secret", ""},
      {"file of another user",
       [](const TempDir& dir) {
         const std::string path = dir.Write("Dravello.ini", "old");
         GiveAway(path);
         return path;
       },
       "The file \"%s/Dravello.ini\" belongs to another user", "Dravello.ini", ""},
      {"the caller's link to a file of another user",
       [](const TempDir& dir) {
         GiveAway(dir.Write("theirs.ini", "old"));
         std::filesystem::create_symlink("theirs.ini", dir.path() / "Dravello.ini");
         return (dir.path() / "Dravello.ini").string();
       },
       "The file \"%s/theirs.ini\" belongs to another user", "theirs.ini", ""},
      {"the caller's link to a link of another user",
       [](const TempDir& dir) {
         dir.Write("secret", "old");
         std::filesystem::create_symlink("secret", dir.path() / "theirs");
         GiveAway(dir.path() / "theirs");
         std::filesystem::create_symlink("theirs", dir.path() / "Dravello.ini");
         return (dir.path() / "Dravello.ini").string();
       },
       "The link \"%s/theirs\" belongs to another user", "secret", ""},
      {"folder of another user",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.path() / "Dravello");
         GiveAway(dir.path() / "Dravello");
         return (dir.path() / "Dravello/Dravello.ini").string();
       },
       "The folder \"%s/Dravello\" belongs to another user", "", "Dravello/Dravello.ini"},
      {"link of another user in the folder's place",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.path() / "real");
         std::filesystem::create_symlink("real", dir.path() / "Dravello");
         GiveAway(dir.path() / "Dravello");
         return (dir.path() / "Dravello/Dravello.ini").string();
       },
       "The link \"%s/Dravello\" belongs to another user", "", "real/Dravello.ini"},
  };
  int skipped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_other_user && geteuid() != 0) {
      ++skipped;
      continue;
    }
    TempDir dir;
    const std::string path = c.make(dir);
    EXPECT_EQ(OwnFileRefusal(path), In(dir, c.refusal));
    FileWriter file;
    const bool written = file.OpenOwn(path) && file.Append("new") && file.Commit();
    if (c.refusal.empty()) {
      EXPECT_TRUE(written) << file.reason();
      EXPECT_EQ(ReadAll(path), "new");
      continue;
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(file.error(), EACCES);
    EXPECT_EQ(file.reason(), In(dir, c.refusal));
    if (!c.kept.empty()) {
      EXPECT_EQ(ReadAll((dir.path() / c.kept).string()), "old");
    }
    if (!c.not_made.empty()) {
      EXPECT_FALSE(std::filesystem::exists(dir.path() / c.not_made));
    }
    // Nothing was left beside the path either.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    for (const std::string& name : names)
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  if (skipped > 0) {
    GTEST_SKIP() << skipped << " cases give files to another user, which needs root";
  }
}

#endif

}  // namespace
}  // namespace dravello
