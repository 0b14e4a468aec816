// FileWriter: the new content complete or the old file exactly as it was, on a full disk, in a
// folder that cannot be written, through links and into devices.
#include "data/file_writer.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/faults.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

using testing::FullDiskAt;
using testing::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder.
std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes bytes in pieces of at most `piece` bytes; the first failing step gives its errno.
int Replace(const std::string& path, const std::string& bytes, size_t piece = 1 << 20) {
  FileWriter file;
  if (!file.Open(path)) return file.error();
  for (size_t at = 0; at < bytes.size(); at += piece) {
    if (!file.Append(std::string_view(bytes).substr(at, piece))) return file.error();
  }
  return file.Commit() ? 0 : file.error();
}

TEST(FileWriterTest, ReplacesTheContentAndKeepsThePermissions) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", "older and longer content\n");
#if !defined(_WIN32)  // Windows keeps no permission bits
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
#endif
  EXPECT_EQ(Replace(path, "new\n"), 0);
  EXPECT_EQ(ReadAll(path), "new\n");
#if !defined(_WIN32)
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});

  const std::string fresh = (dir.path() / "fresh.csv").string();
  EXPECT_EQ(Replace(fresh, ""), 0);
  EXPECT_EQ(ReadAll(fresh), "");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"fresh.csv", "out.csv"}));
}

// The write that crosses the limit fails, wherever it falls: in a small last write, in the
// middle of a large one, or in one of many; a write up to the limit exactly succeeds.
TEST(FileWriterTest, FullDiskLeavesTheOldFileExactlyAsItWas) {
  struct Case {
    const char* name;
    size_t limit;
    size_t size;
    size_t piece;
    int error;
  };
  const std::vector<Case> cases = {
      {"small file", 10, 100, 1 << 20, EFBIG},
      {"large write cut in the middle", 1 << 20, 3 << 20, 3 << 20, EFBIG},
      {"many writes", 100000, 300000, 4096, EFBIG},
      {"exactly the limit", 5000, 5000, 1000, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string old_content = "old content\n";
    const std::string path = dir.Write("old.csv", old_content);
    std::string bytes;
    for (size_t i = 0; i < c.size; ++i)
      bytes.push_back(static_cast<char>('a' + i % 26));
    int error = -1;
    {
      FullDiskAt full(c.limit);
      error = Replace(path, bytes, c.piece);
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(ReadAll(path), c.error == 0 ? bytes : old_content) << c.name;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"old.csv"}) << c.name;
  }
}

TEST(FileWriterTest, AFailedStepEndsTheWriting) {
  TempDir dir;
  const std::string path = dir.Write("old.csv", "old\n");
  FileWriter file;
  ASSERT_TRUE(file.Open(path));
  {
    FullDiskAt full(4);
    EXPECT_FALSE(file.Append("longer than four bytes"));
  }
  EXPECT_EQ(file.error(), EFBIG);
  EXPECT_FALSE(file.Append("x"));  // room again, but the content is no longer whole
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.error(), EFBIG);
  EXPECT_EQ(ReadAll(path), "old\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"old.csv"});
}

TEST(FileWriterTest, WithoutCommitTheOldFileStays) {
  TempDir dir;
  const std::string path = dir.Write("old.csv", "old\n");
  {
    FileWriter file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Append("new content"));
    EXPECT_EQ(Names(dir.path()).size(), 2u);  // the temporary file lies beside the old one
  }
  EXPECT_EQ(ReadAll(path), "old\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"old.csv"});
}

TEST(FileWriterTest, PlacesThatCannotBeWrittenGiveTheSystemsReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(Replace((dir.path() / "folder").string(), "x"), EISDIR);
  EXPECT_EQ(Replace((dir.path() / "no/such/out.csv").string(), "x"), ENOENT);
  const std::string file = dir.Write("file", "");
#if defined(_WIN32)
  EXPECT_EQ(Replace(file + "/out.csv", "x"), ENOENT);  // Windows: the path is not found
#else
  EXPECT_EQ(Replace(file + "/out.csv", "x"), ENOTDIR);
#endif
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"file", "folder"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "folder"));
}

#if defined(_WIN32)
// Windows' form of a place that cannot be written: a read-only file cannot be replaced.
TEST(FileWriterTest, ReadOnlyFileStaysAsItWas) {
  TempDir dir;
  const std::string path = dir.Write("old.csv", "old\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  EXPECT_EQ(Replace(path, "new\n"), EACCES);
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(ReadAll(path), "old\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"old.csv"});
}
#endif

// A folder without write permission: the old file in it is not replaced, even though the file
// itself could be written.
TEST(FileWriterTest, UnwritableFolderLeavesTheOldFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs folder permissions and a change of user (fork, setuid); Windows tests "
                  "a read-only file instead";
#else
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "read-only";
  std::filesystem::create_directory(folder);
  const std::string path = (folder / "old.csv").string();
  { std::ofstream(path) << "old\n"; }
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const int status = testing::RunBounded(
      [&] {
        if (!testing::GiveUpRoot()) return 77;
        return Replace(path, "new\n");
      },
      30);
  chmod(folder.c_str(), 0755);
  if (status == 77) GTEST_SKIP() << "cannot run without root's privileges";
  EXPECT_EQ(status, EACCES);
  EXPECT_EQ(ReadAll(path), "old\n");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"old.csv"});
#endif
}

TEST(FileWriterTest, ALinkKeepsPointingAtTheReplacedFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "real");
  const std::string real = dir.Write("real/target.csv", "old\n");
  const std::filesystem::path link = dir.path() / "link.csv";
  std::filesystem::create_symlink("real/target.csv", link);
  EXPECT_EQ(Replace(link.string(), "new\n"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadAll(real), "new\n");
  EXPECT_EQ(Names(dir.path() / "real"), std::vector<std::string>{"target.csv"});
#endif
}

// Replacing a pipe (or a device) would put a plain file in its place: it takes the bytes.
TEST(FileWriterTest, APipeTakesTheBytesDirectly) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a named pipe in the file system (mkfifo)";
#else
  TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(Replace(fifo, "one\ntwo\n"), 0);
  char buffer[64];
  const ssize_t n = read(reader, buffer, sizeof buffer);
  close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "one\ntwo\n");
  struct stat info;
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pipe"});
#endif
}

}  // namespace
}  // namespace dravello
