/*
 * Checks that ReplaceFile either puts the whole new content under the given name or returns false
 * with an error text and leaves the directory as it was. Each test works in its own TempDir, reads
 * the file back with ReadAll and lists the directory with NamesIn, so that a leftover helper file
 * is noticed. Permission checks are compiled only outside Windows, and the full disk is simulated
 * differently on each side.
 */
#include "import/replace_file.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "support/faults.h"
#include "support/temp_dir.h"

namespace dravello::importer {
namespace {

using dravello::testing::TempDir;

// Binary mode keeps CR LF as it is on Windows. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A set, because directory_iterator gives the names in no fixed order.
std::set<std::string> NamesIn(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

#if !defined(_WIN32)
mode_t ModeOf(const std::string& path) {
  struct stat st;
  // The mask drops the file type bits and keeps the permissions; a failed stat gives 0.
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
#endif

TEST(ReplaceFileTest, CreatesANewFileUnderTheUmask) {
  TempDir dir;
  const std::string path = (dir.path() / "bins.csv").string();
#if !defined(_WIN32)  // Windows has neither a umask nor permission bits
  // With this umask a new file's usual 0666 becomes 0644. The umask belongs to the whole process,
  // so it is put back before the ASSERT below, which may leave the test.
  const mode_t old_mask = ::umask(022);
#endif
  std::string error;
  const bool ok = ReplaceFile(path, "400000;VISA\r\n", &error);
#if !defined(_WIN32)
  ::umask(old_mask);
#endif
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ReadAll(path), "400000;VISA\r\n");
#if !defined(_WIN32)
  EXPECT_EQ(ModeOf(path), 0644u);
#endif
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"bins.csv"});
}

TEST(ReplaceFileTest, ReplacesAFileAndKeepsItsPermissions) {
  TempDir dir;
  const std::string path = dir.Write("bins.csv", "old content that is longer\r\n");
#if !defined(_WIN32)
  // 0600 differs from the 0644 that a new file commonly gets, so permissions that were not carried
  // over would show.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
#endif
  std::string error;
  ASSERT_TRUE(ReplaceFile(path, "new\r\n", &error)) << error;
  EXPECT_EQ(ReadAll(path), "new\r\n");
#if !defined(_WIN32)
  EXPECT_EQ(ModeOf(path), 0600u);
#endif
  // ReadAll cannot tell an empty file from a missing one; the list of names below does.
  ASSERT_TRUE(ReplaceFile(path, "", &error)) << error;
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"bins.csv"});
}

TEST(ReplaceFileTest, FailuresLeaveTheFileAndNoNewOne) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  std::string error;
  // A folder of that name is refused before anything is written.
  const std::string folder = (dir.path() / "folder").string();
  EXPECT_FALSE(ReplaceFile(folder, "data", &error));
  EXPECT_EQ(error, "Cannot create file \"" + folder + "\". Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // No such directory: nothing can be created.
  const std::string nowhere = (dir.path() / "missing" / "bins.csv").string();
  EXPECT_FALSE(ReplaceFile(nowhere, "data", &error));
  EXPECT_EQ(error, "Cannot create file \"" + nowhere + "\". No such file or directory");
  // Also shows that the missing parent directory was not created.
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"folder"});
}

#if defined(_WIN32)
// A full disk, played by the platform layer's write limit.
TEST(ReplaceFileTest, AFullDiskIsNeverSuccess) {
  TempDir dir;
  const std::string old_content = "400000;OLD\r\n";
  const std::string path = dir.Write("bins.csv", old_content);
  std::string error;
  bool ok = true;
  {
    // The inner block ends the limit before the file is read back.
    dravello::testing::FullDiskAt full(4096);
    ok = ReplaceFile(path, std::string(100000, 'x'), &error);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "Cannot write to file \"" + path + "\". File too large");
  EXPECT_EQ(ReadAll(path), old_content);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"bins.csv"});
}
#else
// A full disk, played by a file size limit with SIGXFSZ ignored, in a child process so that the
// limit binds nothing else. The child reports the call's result in its exit status and its error
// text through a pipe.
TEST(ReplaceFileTest, AFullDiskIsNeverSuccess) {
  TempDir dir;
  const std::string old_content = "400000;OLD\r\n";
  const std::string path = dir.Write("bins.csv", old_content);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    // Statuses 3 and 4 mark a failed setup, apart from 0 and 1 for the call's result. _exit skips
    // destructors and exit handlers, so the child's copy of dir does no cleaning up.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    std::string error;
    const bool ok = ReplaceFile(path, std::string(100000, 'x'), &error);
    if (::write(pipe_fds[1], error.data(), error.size()) < 0) ::_exit(4);
    ::_exit(ok ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string error;
  char buffer[256];
  // Reads until the end of the pipe, which comes only once every write end is closed; the parent
  // has therefore closed its own above. Reading comes before waitpid, so the child cannot hang on
  // a full pipe.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    error.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The exit status has a meaning only if the child ended by itself; a signal such as SIGXFSZ
  // fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(error, "Cannot write to file \"" + path + "\". File too large");
  EXPECT_EQ(ReadAll(path), old_content);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"bins.csv"});
}
#endif

}  // namespace
}  // namespace dravello::importer
