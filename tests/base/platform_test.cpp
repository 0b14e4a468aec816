// The platform layer's calls, on whichever system the test runs.
#include "base/internal/platform.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/temp_dir.h"

namespace dravello::platform {
namespace {

using dravello::testing::TempDir;

// Byte i is (i * 131 + i / 256) % 256, so the text starts 0, 131, 6. As 131 is odd, each run of
// 256 bytes holds every value once, and i / 256 shifts the next run by one: byte 256 is 1, not 0.
// A read from a slightly wrong offset therefore gives other bytes. The pattern repeats after 65536
// bytes.
std::string Bytes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s.push_back(static_cast<char>((i * 131 + i / 256) % 256));
  return s;
}

// Reads by offset from several threads at once each get their stretch.
TEST(PlatformTest, ReadAtReadsAnyStretchOnManyThreads) {
  TempDir dir;
  const std::string bytes = Bytes(1 << 20);
  const int fd = OpenForReading(dir.Write("data.bin", bytes));
  ASSERT_GE(fd, 0);
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < got.size(); ++k) {
    // k is captured by value because the loop changes it while the threads run. The vector got
    // keeps its size until the joins, and each thread touches only its own string, so no lock is
    // needed.
    threads.emplace_back([&, k] {
      // The stretches are 131072 bytes apart, a multiple of the pattern's period, so without the
      // added k all eight would hold the same bytes and a mix-up between threads would pass. With
      // k = 3 the offset is 393219 and the first byte is 137.
      const uint64_t at = k * (bytes.size() / got.size()) + k;  // not aligned
      got[k].resize(4096);
      const ptrdiff_t n = ReadAt(fd, got[k].data(), got[k].size(), at);
      // A failed read gives a negative count; it becomes an empty string, which fails the
      // comparison below, instead of a huge size.
      got[k].resize(n > 0 ? static_cast<size_t>(n) : 0);
    });
  }
  for (std::thread& t : threads)
    t.join();
  for (size_t k = 0; k < got.size(); ++k)
    EXPECT_EQ(got[k], bytes.substr(k * (bytes.size() / got.size()) + k, 4096)) << k;
  char tail[16];
  // A read that runs over the end returns the 3 bytes that are there, and one that starts at the
  // end returns 0, not an error.
  EXPECT_EQ(ReadAt(fd, tail, sizeof tail, bytes.size() - 3), 3);
  EXPECT_EQ(ReadAt(fd, tail, sizeof tail, bytes.size()), 0);
  EXPECT_EQ(Close(fd), 0);

  // Read takes no offset, so it is tried on a fresh descriptor, which starts at byte 0.
  const int again = OpenForReading(dir.path().string() + "/data.bin");
  ASSERT_GE(again, 0);
  char first[5];
  EXPECT_EQ(Read(again, first, sizeof first), 5);
  EXPECT_EQ(std::string(first, 5), bytes.substr(0, 5));
  EXPECT_EQ(Close(again), 0);
}

TEST(PlatformTest, StatusTellsFoldersFilesAndSizes) {
  TempDir dir;
  const std::string file = dir.Write("crlf.txt", "a\r\nb\r\n");
  FileStatus status;
  ASSERT_EQ(StatusOfPath(file, &status), 0);
  EXPECT_TRUE(status.is_regular);
  EXPECT_FALSE(status.is_directory);
  EXPECT_EQ(status.size, 6u);  // binary: CR LF stays two bytes
  ASSERT_EQ(StatusOfPath(dir.path().string(), &status), 0);
  EXPECT_TRUE(status.is_directory);
  EXPECT_FALSE(status.is_regular);
  EXPECT_EQ(StatusOfPath((dir.path() / "missing").string(), &status), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(OpenForReading((dir.path() / "missing").string()), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(PlatformTest, NewFilesAndReplacement) {
  TempDir dir;
  const std::string target = dir.Write("target.csv", "old");
  const std::string temp = (dir.path() / "target.csv.tmp").string();
  const int fd = CreateNewFile(temp, 0644);
  ASSERT_GE(fd, 0);
  // The name is taken now, so a second creation must fail and not open or empty the file.
  EXPECT_EQ(CreateNewFile(temp, 0644), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Write(fd, "new\r\n", 5), 5);
  EXPECT_EQ(Sync(fd), 0);
  EXPECT_EQ(Close(fd), 0);
  EXPECT_EQ(ReplaceWith(temp, target), 0);
  FileStatus status;
  ASSERT_EQ(StatusOfPath(target, &status), 0);
  // 5 bytes are the new text with its CR LF untouched; the old text had 3.
  EXPECT_EQ(status.size, 5u);
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_EQ(RemoveFile(target), 0);
  EXPECT_EQ(RemoveFile(target), -1);
  EXPECT_EQ(errno, ENOENT);
}

// The fault hook: a write that crosses the limit writes what fits, the next one fails.
TEST(PlatformTest, WriteLimitPlaysAFullDisk) {
  TempDir dir;
  const int fd = CreateNewFile((dir.path() / "out").string(), 0644);
  ASSERT_GE(fd, 0);
  // Of the 10 bytes allowed, the first write uses 7. The second asks for 6 and gets the 3 that are
  // left, a short count without an error; only the third, with no room at all, returns -1 with the
  // given errno.
  SetWriteLimitForTesting(10, ENOSPC);
  EXPECT_EQ(Write(fd, "0123456", 7), 7);
  EXPECT_EQ(Write(fd, "789abc", 6), 3);
  errno = 0;
  EXPECT_EQ(Write(fd, "x", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  // A limit of -1 lifts the bound. The call names no descriptor, so a limit left in place could
  // reach later writes elsewhere.
  SetWriteLimitForTesting(-1, 0);
  EXPECT_EQ(Write(fd, "x", 1), 1);
  EXPECT_EQ(Close(fd), 0);
  FileStatus status;
  ASSERT_EQ(StatusOfPath((dir.path() / "out").string(), &status), 0);
  // 7 + 3 + 1 bytes: the refused write added nothing.
  EXPECT_EQ(status.size, 11u);
}

TEST(PlatformTest, UniqueFoldersAndSeparators) {
  TempDir dir;
  // The set drops duplicates, so it reaches 20 names only if every call made a different folder.
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string name = CreateUniqueFolder((dir.path() / "f-XXXXXX").string());
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(std::filesystem::is_directory(name));
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 20u);
  // A path without the XXXXXX to fill in is refused with an empty string.
  EXPECT_EQ(CreateUniqueFolder((dir.path() / "no-pattern").string()), "");
  EXPECT_TRUE(IsPathSeparator('/'));
#if defined(_WIN32)
  EXPECT_TRUE(IsPathSeparator('\\'));
#else
  EXPECT_FALSE(IsPathSeparator('\\'));
#endif
}

// The names that stand for the process's own descriptors; Windows has none.
TEST(PlatformTest, DescriptorNames) {
  struct Case {
    std::string name;
    // -1 where the name stands for no descriptor of this process.
    int fd;  // on POSIX systems
  };
  // A name must match in full: a missing, signed or overlong number, trailing characters or a
  // missing leading slash all give -1.
  const std::vector<Case> cases = {
      {"/dev/stdin", 0},
      {"/dev/stdout", 1},
      {"/dev/stderr", 2},
      {"/dev/fd/7", 7},
      {"/proc/self/fd/12", 12},
      {"/proc/thread-self/fd/2", 2},
      {"/proc/" + std::to_string(ProcessId()) + "/fd/3", 3},
      {"/proc/" + std::to_string(ProcessId() + 1) + "/fd/3", -1},  // another process's
      {"/dev/fd/", -1},
      {"/dev/fd/1x", -1},
      {"/dev/fd/-1", -1},
      {"/dev/fd/99999999999", -1},
      {"/dev/stdout/", -1},
      {"dev/stdout", -1},
      {"out.csv", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
#if defined(_WIN32)
    EXPECT_EQ(DescriptorNamedBy(c.name), -1) << c.name;
#else
    EXPECT_EQ(DescriptorNamedBy(c.name), c.fd) << c.name;
#endif
  }
}

// A link is seen as one and its text read as stored; a plain file may be written, a read-only
// one not (root may write any file on POSIX systems, so that case needs another user there).
TEST(PlatformTest, LinksAndWritableFiles) {
  TempDir dir;
  const std::string file = dir.Write("file.txt", "x");
  FileStatus status;
  ASSERT_EQ(StatusOfLink(file, &status), 0);
  EXPECT_TRUE(status.is_regular);
  EXPECT_FALSE(status.is_link);
  EXPECT_EQ(MayWrite(file), 0);
  std::string text;
  EXPECT_EQ(ReadLink(file, &text), -1);
  EXPECT_EQ(errno, EINVAL);
  // errno is cleared so that the ENOENT below can only come from this call and not from an earlier
  // one.
  errno = 0;
  EXPECT_EQ(StatusOfLink((dir.path() / "missing").string(), &status), -1);
  EXPECT_EQ(errno, ENOENT);
#if defined(_WIN32)
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(MayWrite(file), -1);
  EXPECT_EQ(errno, EACCES);
  // The permission is put back because a read-only file can resist deletion on Windows.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // The null device is found, as neither a folder nor a file.
  ASSERT_EQ(StatusOfPath("NUL", &status), 0);
  EXPECT_FALSE(status.is_regular);
  EXPECT_FALSE(status.is_directory);
#else
  const std::string link = (dir.path() / "link").string();
  // The link's target is relative, so ReadLink must return just file.txt, not a path resolved
  // against the folder.
  std::filesystem::create_symlink("file.txt", link);
  ASSERT_EQ(StatusOfLink(link, &status), 0);
  EXPECT_TRUE(status.is_link);
  ASSERT_EQ(ReadLink(link, &text), 0);
  EXPECT_EQ(text, "file.txt");
  // StatusOfPath follows the link and reports the file behind it, where StatusOfLink reported the
  // link itself.
  ASSERT_EQ(StatusOfPath(link, &status), 0);
  EXPECT_TRUE(status.is_regular);
  ASSERT_EQ(StatusOfPath("/dev/null", &status), 0);
  EXPECT_FALSE(status.is_regular);
  EXPECT_FALSE(status.is_directory);
#endif
}

}  // namespace
}  // namespace dravello::platform
