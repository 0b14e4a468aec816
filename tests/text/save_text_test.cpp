// Saving a document: the bytes written, and a failed save that leaves the old file as it was.
#include "text/save_text.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/errors.h"
#include "support/faults.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t FilesIn(const std::filesystem::path& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(SaveTextFileTest, EndsEveryLineWithCrLf) {
  struct Case {
    std::string text;
    std::string saved;
  };
  const Case cases[] = {
      {"", ""},
      {"\n", "\r\n"},
      {"a\nb", "a\r\nb\r\n"},
      {"a\r\rb\r", "a\r\n\r\nb\r\n"},
      {std::string("\x01\xFF\t;\x80", 5), std::string("\x01\xFF\t;\x80\r\n", 7)},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string path = dir.Write("out.csv", "older and longer content that must go\r\n");
    TextDocument document;
    document.SetText(c.text);
    SaveTextFile(document, path);
    EXPECT_EQ(ReadAll(path), c.saved) << ::testing::PrintToString(c.text);
  }
}

TEST(SaveTextFileTest, FailureNamesTheFileAndItsReason) {
  for (const char* name : {"no/such/folder/out.csv", "folder"}) {
    SCOPED_TRACE(name);
    testing::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    const std::string path = (dir.path() / name).string();
    TextDocument document;
    document.SetText("one\r\ntwo\r\n");
    try {
      SaveTextFile(document, path);
      ADD_FAILURE() << "no error";
    } catch (const FileCreateError& e) {
      const std::string message = e.what();
      const std::string head = "Cannot create file \"" + path + "\". ";
      EXPECT_EQ(message.rfind(head, 0), 0u) << message;
      EXPECT_GT(message.size(), head.size()) << "no reason given";
    }
    EXPECT_EQ(document.Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(FilesIn(dir.path()), 1u);  // the folder only: no temporary file is left
  }
}

// A full disk (a file size limit) fails the save with the system's reason and leaves the old
// file exactly as it was: in the last write of a small save, which a buffered writer would only
// try at its commit, and in the middle of a large write.
TEST(SaveTextFileTest, FullDiskKeepsTheOldFile) {
  struct Case {
    int lines;
    size_t limit;
  };
  for (const Case c : {Case{29, 1000}, Case{40000, 1000000}}) {
    SCOPED_TRACE(c.lines);
    testing::TempDir dir;
    const std::string path = dir.Write("old.csv", "old content\r\n");
    std::string text;
    for (int i = 0; i < c.lines; ++i)
      text += "400000;VISA;BANK A;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;\r\n";
    TextDocument document;
    document.SetText(text);
    std::string message = "no error";
    {
      testing::FullDiskAt full(c.limit);
      try {
        SaveTextFile(document, path);
      } catch (const FileCreateError& e) {
        message = e.what();
      }
    }
    EXPECT_EQ(message, "Cannot create file \"" + path + "\". File too large");
    EXPECT_EQ(ReadAll(path), "old content\r\n");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
    EXPECT_EQ(document.Count(), static_cast<size_t>(c.lines));
  }
}

// A pipe (or a device) takes the text directly; a finished copy renamed over it would put a
// plain file in its place.
TEST(SaveTextFileTest, PipeTakesTheTextDirectly) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a named pipe in the file system (mkfifo)";
#else
  testing::TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  TextDocument document;
  document.SetText("one\r\ntwo");
  SaveTextFile(document, fifo);
  char buffer[64];
  const ssize_t n = read(reader, buffer, sizeof buffer);
  close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "one\r\ntwo\r\n");
  struct stat info;
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
#endif
}

// A pipe that nothing reads is refused at once instead of holding the save until a reader comes.
TEST(SaveTextFileTest, APipeWithoutAReaderIsRefused) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs a named pipe in the file system (mkfifo) and fork";
#else
  testing::TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string message = "no error";
  const int status = testing::RunBounded(
      [&] {
        TextDocument document;
        document.SetText("one\r\n");
        try {
          SaveTextFile(document, fifo);
        } catch (const FileCreateError& e) {
          return std::string(e.what()) == "Cannot create file \"" + fifo + "\". Not a regular file"
                     ? 0
                     : 2;
        }
        return 1;
      },
      20);
  EXPECT_EQ(status, 0);
#endif
}

}  // namespace
}  // namespace dravello
