// FileWriter: the new content complete or the old file exactly as it was, on a full disk, in a
// folder that cannot be written, through links and into devices, for files of other users, for
// the process's own streams and when a signal ends the process.
#include "base/file_writer.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_streams.h"
#include "base/internal/platform.h"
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

#if defined(_WIN32)

namespace dravello {
namespace {

constexpr char kOld[] = "old content\n";
constexpr char kNew[] = "new content\n";

// The kinds of target Windows has: the others (links, named pipes, /dev and /proc names, other
// users) it has no form of. Each is written in this process, as Windows has no fork.
struct Target {
  const char* name;
  // Makes the fixture in dir and returns the path to write.
  std::function<std::string(const TempDir& dir)> make;
  int error;           // what Open, Append or Commit fails with; 0: all succeed
  const char* reason;  // reason() after a failure
  // Checks the folder after the write.
  std::function<void(const TempDir& dir)> check;
  size_t disk_full_at = 0;  // a full disk at that many bytes; 0: room enough
  bool opens = true;        // false: refused by Open, before anything is written
};

std::string Child(const TempDir& dir, const std::string& name) {
  return (dir.path() / name).string();
}

void MakeReadOnly(const std::string& path, bool read_only) {
  if (read_only) {
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  } else {
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

TEST(FileWriterTargetTest, EachTargetIsWrittenOrRefusedAsItsKindWants) {
  const std::vector<Target> targets = {
      {"regular file", [](const TempDir& dir) { return dir.Write("out.csv", kOld); }, 0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadAll(Child(dir, "out.csv")), kNew);
         EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
       }},
      {"read-only file",
       [](const TempDir& dir) {
         const std::string path = dir.Write("out.csv", kOld);
         MakeReadOnly(path, true);
         return path;
       },
       EACCES, "Permission denied",
       [](const TempDir& dir) {
         const std::string path = Child(dir, "out.csv");
         EXPECT_EQ(ReadAll(path), kOld);
         EXPECT_EQ(
             std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
             std::filesystem::perms::none);
         EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
         MakeReadOnly(path, false);
       },
       0, false},
      {"hard-linked file",
       [](const TempDir& dir) {
         const std::string path = dir.Write("out.csv", kOld);
         std::filesystem::create_hard_link(path, dir.path() / "other-name");
         return path;
       },
       0, "",
       [](const TempDir& dir) {
         // The name written gets a new file; the other name keeps the old one.
         EXPECT_EQ(ReadAll(Child(dir, "out.csv")), kNew);
         EXPECT_EQ(ReadAll(Child(dir, "other-name")), kOld);
         EXPECT_EQ(std::filesystem::hard_link_count(Child(dir, "other-name")), 1u);
       }},
      {"full disk", [](const TempDir& dir) { return dir.Write("out.csv", kOld); }, ENOSPC,
       "No space left on device",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadAll(Child(dir, "out.csv")), kOld);
         EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
       },
       4},
      {"empty name", [](const TempDir&) { return std::string(); }, ENOENT,
       "No such file or directory",
       [](const TempDir& dir) { EXPECT_EQ(Names(dir.path()), std::vector<std::string>{}); }, 0,
       false},
      {"the null device", [](const TempDir&) { return std::string("NUL"); }, 0, "",
       [](const TempDir& dir) { EXPECT_EQ(Names(dir.path()), std::vector<std::string>{}); }},
  };
  const std::filesystem::path folder = std::filesystem::current_path();
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    TempDir dir;
    std::filesystem::current_path(dir.path());  // where a name without a folder would go
    const std::string path = target.make(dir);
    FileWriter file;
    bool ok = file.Open(path);
    EXPECT_EQ(ok, target.opens);
    if (target.disk_full_at > 0) platform::SetWriteLimitForTesting(target.disk_full_at, ENOSPC);
    ok = ok && file.Append(kNew) && file.Commit();
    platform::SetWriteLimitForTesting(-1, 0);
    std::filesystem::current_path(folder);
    EXPECT_EQ(ok ? 0 : file.error(), target.error);
    EXPECT_EQ(file.reason(), target.reason);
    target.check(dir);
  }
}

// A signal that ends the process while a file is being replaced leaves the old file and no
// temporary one. The process is a child that runs this test anew (a death test): the file to
// write is the parent's, named in the environment.
TEST(FileWriterSignalTest, SignalsRemoveTheTemporaryFile) {
  constexpr char kVariable[] = "DRAVELLO_TEST_SIGNAL_TARGET";
  struct Case {
    int signal_number;
    const char* name;
  };
  const std::vector<Case> cases = {
      {SIGINT, "SIGINT"}, {SIGBREAK, "SIGBREAK"}, {SIGTERM, "SIGTERM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const char* given = std::getenv(kVariable);
    const std::string path = given != nullptr ? given : dir.Write("out.csv", kOld);
    ASSERT_EQ(_putenv_s(kVariable, path.c_str()), 0);
    EXPECT_EXIT(
        {
          RemoveTemporaryFilesOnSignals();
          FileWriter file;
          if (!file.Open(path) || !file.Append("part of the new content")) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), file.reason().c_str());
            std::exit(1);
          }
          // The temporary file is there.
          if (Names(std::filesystem::path(path).parent_path()).size() != 2) std::exit(2);
          std::raise(c.signal_number);
          std::exit(5);
        },
        ::testing::ExitedWithCode(3), "");  // the C runtime's exit status for these signals
    _putenv_s(kVariable, "");
    EXPECT_EQ(ReadAll(path), kOld);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
  }
}

// A signal the process was started with ignored stays ignored: raised, it ends nothing and
// removes nothing. (The handlers stay installed in this test process; no other test raises.)
TEST(FileWriterSignalTest, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", kOld);
  std::signal(SIGINT, SIG_IGN);
  RemoveTemporaryFilesOnSignals();
  FileWriter file;
  ASSERT_TRUE(file.Open(path));
  ASSERT_TRUE(file.Append(kNew));
  std::raise(SIGINT);
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(ReadAll(path), kNew);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace dravello

#else

namespace dravello {
namespace {

using testing::TempDir;

constexpr uid_t kNobody = 65534;

struct Stat {
  bool exists = false;
  mode_t type = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  nlink_t links = 0;
};

Stat LStat(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return {};
  return {true, info.st_mode & S_IFMT, info.st_mode & 07777, info.st_uid, info.st_nlink};
}

// One target of the table: what is there before, how the writer is run, what the caller sees and
// what is on disk after.
struct Target {
  const char* name;
  // Makes the fixture in dir and returns the path to write.
  std::function<std::string(const TempDir& dir)> make;
  int error;           // what Open, Append or Commit fails with; 0: all succeed
  const char* reason;  // reason() after a failure
  // Checks the folder after the write.
  std::function<void(const TempDir& dir)> check;
  // In the child, before the writer opens the file (its standard streams, its user).
  std::function<bool(const TempDir& dir)> in_child = {};
  bool needs_root = false;
  // In the child, while the file is open, and after the writer is done.
  std::function<void()> during = {};
  std::function<void()> after = {};
};

constexpr char kOld[] = "old content\n";
constexpr char kNew[] = "new content\n";

// Writes kNew to path in a child process bounded in time (a writer that waited for a pipe's
// reader would fail the test instead of hanging it). The child's exit status: 0 after success,
// the errno of the failure, 100 when reason() is not `reason`, 77 when in_child could not prepare.
int WriteInChild(const TempDir& dir, const Target& target, const std::string& path) {
  return testing::RunBounded(
      [&] {
        if (target.in_child && !target.in_child(dir)) return 77;
        FileWriter file;
        bool ok = file.Open(path);
        if (target.during) target.during();
        ok = ok && file.Append(kNew) && file.Commit();
        if (target.after) target.after();
        if (ok) return 0;
        if (file.reason() != target.reason) return 100;
        return file.error();
      },
      20);
}

std::string Child(const TempDir& dir, const std::string& name) {
  return (dir.path() / name).string();
}

// The check of a refused write that left the file `name` alone in the folder as it was: the old
// text and the given mode.
std::function<void(const TempDir& dir)> KeptAsItWas(const std::string& name, mode_t mode) {
  return [name, mode](const TempDir& dir) {
    EXPECT_EQ(ReadAll(Child(dir, name)), kOld);
    EXPECT_EQ(LStat(Child(dir, name)).mode, mode);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{name});
  };
}

// The writer runs as nobody; the folder and the fixture's paths must be open to them.
bool AsNobody(const TempDir& dir) {
  chmod(dir.path().c_str(), 0777);
  return testing::GiveUpRoot();
}

TEST(FileWriterTargetTest, EachTargetIsWrittenOrRefusedAsItsKindWants) {
  const std::vector<Target> targets = {
      {"regular file", [](const TempDir& dir) { return dir.Write("out.csv", kOld); }, 0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadAll(Child(dir, "out.csv")), kNew);
         EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
       }},
      {"read-only file of another user in a folder the caller may write",
       [](const TempDir& dir) {
         const std::string path = dir.Write("out.csv", kOld);
         chmod(path.c_str(), 0444);
         return path;
       },
       EACCES, "Permission denied", KeptAsItWas("out.csv", 0444), AsNobody},
      // Root passes every permission check, but a file whose bits deny its user writing is
      // refused to root as to anyone.
      {"own read-only file, as whoever runs the test",
       [](const TempDir& dir) {
         const std::string path = dir.Write("ro.txt", kOld);
         chmod(path.c_str(), 0444);
         return path;
       },
       EACCES, "Permission denied", KeptAsItWas("ro.txt", 0444)},
      {"read-only file of another user, as root",
       [](const TempDir& dir) {
         const std::string path = dir.Write("ro.txt", kOld);
         chmod(path.c_str(), 0466);  // others may write it, its user may not
         EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
         return path;
       },
       EACCES,
       "Permission denied",
       KeptAsItWas("ro.txt", 0466),
       {},
       true},
      {"read-only file through a link, as root",
       [](const TempDir& dir) {
         const std::string path = dir.Write("ro.txt", kOld);
         chmod(path.c_str(), 0444);
         std::filesystem::create_symlink("ro.txt", dir.path() / "link");
         return Child(dir, "link");
       },
       EACCES,
       "Permission denied",
       [](const TempDir& dir) { EXPECT_EQ(ReadAll(Child(dir, "ro.txt")), kOld); },
       {},
       true},
      {"file of another user, replaced by root",
       [](const TempDir& dir) {
         const std::string path = dir.Write("out.csv", kOld);
         chmod(path.c_str(), 0600);
         EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
         return path;
       },
       0,
       "",
       [](const TempDir& dir) {
         const std::string path = Child(dir, "out.csv");
         EXPECT_EQ(ReadAll(path), kNew);
         EXPECT_EQ(LStat(path).owner, kNobody);
         EXPECT_EQ(LStat(path).mode, 0600u);
       },
       {},
       true},
      {"set-user-ID and set-group-ID file",
       [](const TempDir& dir) {
         const std::string path = dir.Write("tool", kOld);
         chmod(path.c_str(), 06755);
         return path;
       },
       0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadAll(Child(dir, "tool")), kNew);
         EXPECT_EQ(LStat(Child(dir, "tool")).mode, 0755u);
       }},
      {"chain of links",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.path() / "real");
         dir.Write("real/target.csv", kOld);
         std::filesystem::create_symlink("real/target.csv", dir.path() / "second");
         std::filesystem::create_symlink(dir.path() / "second", dir.path() / "first");
         return Child(dir, "first");
       },
       0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(LStat(Child(dir, "first")).type, S_IFLNK);
         EXPECT_EQ(LStat(Child(dir, "second")).type, S_IFLNK);
         EXPECT_EQ(ReadAll(Child(dir, "real/target.csv")), kNew);
         EXPECT_EQ(Names(dir.path() / "real"), std::vector<std::string>{"target.csv"});
       }},
      {"dangling link",
       [](const TempDir& dir) {
         std::filesystem::create_symlink("missing.csv", dir.path() / "link");
         return Child(dir, "link");
       },
       0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(LStat(Child(dir, "link")).type, S_IFLNK);
         EXPECT_EQ(ReadAll(Child(dir, "missing.csv")), kNew);
       }},
      {"hard-linked file",
       [](const TempDir& dir) {
         const std::string path = dir.Write("out.csv", kOld);
         std::filesystem::create_hard_link(path, dir.path() / "other-name");
         return path;
       },
       0, "",
       [](const TempDir& dir) {
         // The name written gets a new file; the other name keeps the old one.
         EXPECT_EQ(ReadAll(Child(dir, "out.csv")), kNew);
         EXPECT_EQ(ReadAll(Child(dir, "other-name")), kOld);
         EXPECT_EQ(LStat(Child(dir, "other-name")).links, 1u);
       }},
      {"pipe without a reader",
       [](const TempDir& dir) {
         const std::string path = Child(dir, "pipe");
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       ENXIO, "Not a regular file",
       [](const TempDir& dir) {
         EXPECT_EQ(LStat(Child(dir, "pipe")).type, S_IFIFO);
         EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pipe"});
       }},
      {"/dev/full", [](const TempDir&) { return std::string("/dev/full"); }, ENOSPC,
       "No space left on device",
       [](const TempDir&) { EXPECT_EQ(LStat("/dev/full").type, S_IFCHR); }},
      {"empty name", [](const TempDir&) { return std::string(); }, ENOENT,
       "No such file or directory",
       [](const TempDir& dir) { EXPECT_EQ(Names(dir.path()), std::vector<std::string>{}); },
       [](const TempDir& dir) { return chdir(dir.path().c_str()) == 0; }},
      {"/dev/stdout redirected to a file",
       [](const TempDir& dir) {
         dir.Write("all.txt", "");
         return std::string("/dev/stdout");
       },
       0,
       "",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadAll(Child(dir, "all.txt")), std::string("found\n") + kNew + "last\n");
         EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"all.txt"});
       },
       // Standard output is all.txt and holds a line not yet flushed before the writer runs;
       // another follows after it.
       [](const TempDir& dir) {
         const int fd = open(Child(dir, "all.txt").c_str(), O_WRONLY | O_TRUNC);
         if (fd < 0 || dup2(fd, 1) != 1) return false;
         close(fd);
         std::fputs("found\n", stdout);
         return true;
       },
       false,
       {},
       [] {
         std::fputs("last\n", stdout);
         std::fflush(stdout);
       }},
      {"/proc/self/fd of standard error, which is a file",
       [](const TempDir& dir) {
         dir.Write("log.txt", kOld);
         return std::string("/proc/self/fd/2");
       },
       0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadAll(Child(dir, "log.txt")), std::string(kOld) + kNew);
       },
       [](const TempDir& dir) {
         const int fd = open(Child(dir, "log.txt").c_str(), O_WRONLY | O_APPEND);
         return fd >= 0 && dup2(fd, 2) == 2;
       }},
      {"the file standard output is open on, by its own name",
       [](const TempDir& dir) { return dir.Write("all.txt", ""); }, 0, "",
       [](const TempDir& dir) {
         EXPECT_EQ(ReadAll(Child(dir, "all.txt")), std::string("found\n") + kNew);
       },
       [](const TempDir& dir) {
         const int fd = open(Child(dir, "all.txt").c_str(), O_WRONLY | O_TRUNC);
         if (fd < 0 || dup2(fd, 1) != 1) return false;
         std::fputs("found\n", stdout);
         return true;
       }},
      {"standard output closed", [](const TempDir& dir) { return dir.Write("nf.txt", kOld); }, 0,
       "",
       [](const TempDir& dir) {
         // What the process then writes to standard output goes nowhere, not into the file.
         EXPECT_EQ(ReadAll(Child(dir, "nf.txt")), kNew);
         EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"nf.txt"});
       },
       [](const TempDir&) { return close(1) == 0; }, false,
       [] {
         const char found[] = "found\n";
         (void)!write(1, found, sizeof found - 1);
       }},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    if (target.needs_root && geteuid() != 0) continue;
    TempDir dir;
    const std::string path = target.make(dir);
    const int status = WriteInChild(dir, target, path);
    if (status == 77 && geteuid() != 0) continue;  // no other user to become
    EXPECT_EQ(status, target.error) << std::strerror(status);
    target.check(dir);
  }
}

// A pipe that a process reads takes the bytes, even though it had no reader when opened with
// O_NONBLOCK's rules in mind: the writer blocks as usual once open.
TEST(FileWriterTargetTest, APipeWithAReaderGetsEveryByte) {
  TempDir dir;
  const std::string fifo = Child(dir, "pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string bytes(300000, 'x');  // more than the pipe holds: the writer must wait
  int opened[2];
  ASSERT_EQ(pipe(opened), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(20);
    FileWriter file;
    if (!file.Open(fifo)) _exit(2);
    (void)!write(opened[1], "o", 1);  // the writer end is open: the reader's end of file waits
    _exit(file.Append(bytes) && file.Commit() ? 0 : 1);
  }
  close(opened[1]);
  char byte;
  ASSERT_EQ(read(opened[0], &byte, 1), 1);
  close(opened[0]);
  fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  close(reader);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got.size(), bytes.size());
}

// A signal that ends the process while a file is being replaced leaves the old file and no
// temporary one; SIGXFSZ ends nothing: the write fails and says why.
TEST(FileWriterSignalTest, SignalsRemoveTheTemporaryFile) {
  struct Case {
    int signal_number;
    int status;  // the child's: 128 + the signal that ended it, or its exit status
  };
  const std::vector<Case> cases = {
      {SIGINT, 128 + SIGINT},   {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP},
      {SIGPIPE, 128 + SIGPIPE}, {SIGXFSZ, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    TempDir dir;
    const std::string path = dir.Write("out.csv", kOld);
    const int status = testing::RunBounded(
        [&] {
          RemoveTemporaryFilesOnSignals();
          FileWriter file;
          if (!file.Open(path) || !file.Append("part of the new content")) return 1;
          if (Names(dir.path()).size() != 2) return 2;  // the temporary file is there
          if (c.signal_number == SIGXFSZ) {
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 30;
            setrlimit(RLIMIT_FSIZE, &limit);
            if (file.Append(kNew)) return 3;
            return file.reason() == "File too large" ? file.error() : 4;
          }
          raise(c.signal_number);
          return 5;
        },
        20);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ReadAll(path), kOld);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.csv"});
  }
}

// A signal the process was started with ignored stays ignored.
TEST(FileWriterSignalTest, AnIgnoredSignalStaysIgnored) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", kOld);
  const int status = testing::RunBounded(
      [&] {
        signal(SIGHUP, SIG_IGN);
        RemoveTemporaryFilesOnSignals();
        FileWriter file;
        if (!file.Open(path) || !file.Append(kNew)) return 1;
        raise(SIGHUP);
        return file.Commit() ? 0 : 2;
      },
      20);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(path), kNew);
}

// A closed standard descriptor gets a number-holder on /dev/null that fails the stream's own use
// as the closed descriptor did (EBADF), so that a closed output is not taken for one that writes
// nowhere; a file opened later takes another number.
TEST(FileWriterStandardDescriptorsTest, ClosedOnesAreHeldOnDevNullAndStayUnusable) {
  TempDir dir;
  const std::string path = dir.Write("nf.txt", kOld);
  const int status = testing::RunBounded(
      [&] {
        close(0);
        close(2);
        if (!OpenClosedStandardDescriptors()) return 1;
        for (const int fd : {0, 2}) {
          struct stat info;
          struct stat null;
          if (fstat(fd, &info) != 0 || stat("/dev/null", &null) != 0) return 2;
          if (info.st_rdev != null.st_rdev) return 3;
        }
        FileWriter file;
        if (!file.Open(path) || !file.Append(kNew) || !file.Commit()) return 4;
        const char lost[] = "to standard error\n";
        errno = 0;
        if (write(2, lost, sizeof lost - 1) != -1 || errno != EBADF) return 5;
        char byte;
        errno = 0;
        if (read(0, &byte, 1) != -1 || errno != EBADF) return 6;
        // Standard output, open, stays as it was.
        if (IsWritableStream(stderr) || !IsWritableStream(stdout)) return 7;
        return 0;
      },
      20);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadAll(path), kNew);
}

}  // namespace
}  // namespace dravello

#endif  // !defined(_WIN32)
