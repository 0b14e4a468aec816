#include "data/display_list.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "base/errors.h"
#include "support/faults.h"
#include "support/temp_dir.h"

namespace dravello {
namespace {

using testing::TempDir;

// Copies the stretch from begin up to but not including end, so a wrong offset shows up as wrong
// text in the comparison.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> lines;
  ForEachLine(
      text, [&](size_t begin, size_t end) { lines.emplace_back(text.substr(begin, end - begin)); });
  return lines;
}

std::vector<std::string> Lines(const DisplayList& list) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < list.Count(); ++i)
    lines.emplace_back(list.Line(i));
  return lines;
}

struct SplitCase {
  std::string text;
  std::vector<std::string> lines;
};

// A break closes the line before it, so "a" and "a\n" both give one line. In "a\r\r\nb" the first
// CR is a break by itself and the CR LF after it is one more. Cases with a NUL pass their length,
// as the literal would otherwise be cut at the NUL.
const SplitCase kSplitCases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\n", {"a"}},
    {"a\r\n", {"a"}},
    {"a\r", {"a"}},
    {"\n", {""}},
    {"\r\n\r\n", {"", ""}},
    {"a\r\nb", {"a", "b"}},
    {"a\nb\n", {"a", "b"}},
    {"a\rb\rc", {"a", "b", "c"}},  // CR without LF
    {"a\n\rb", {"a", "", "b"}},    // LF CR is two breaks
    {"a\r\r\nb", {"a", "", "b"}},
    {"a\n\n\nb", {"a", "", "", "b"}},
    {std::string("a\0b\nc", 5), {"a"}},  // a NUL ends the text
    {std::string("a\nb\0c\nd", 7), {"a", "b"}},
    {std::string("\0\0\0", 3), {}},
    {std::string("x\n\0", 3), {"x"}},
    {"  lead and trail  \t", {"  lead and trail  \t"}},  // lines are kept unchanged
    {std::string(40, 'x') + "\r\n" + std::string(17, 'y') + "\n" + std::string(33, 'z'),
     {std::string(40, 'x'), std::string(17, 'y'), std::string(33, 'z')}},
};

TEST(ForEachLineTest, SplitsAtCrLfLfCrAndStopsAtNul) {
  for (const SplitCase& c : kSplitCases)
    EXPECT_EQ(Split(c.text), c.lines) << c.text;
}

TEST(ForEachLineTest, BreaksAtEveryPositionOfALongLine) {
  // Every offset of the break inside a long text, so that no chunk boundary hides a break.
  for (size_t at = 0; at < 70; ++at) {
    for (const char* br : {"\n", "\r", "\r\n"}) {
      std::string text(80, 'q');
      // Replacing zero characters inserts the break, so all 80 letters stay: at = 16 must give
      // lines of 16 and 64.
      text.replace(at, 0, br);
      const std::vector<std::string> lines = Split(text);
      std::vector<std::string> expected;
      // A break at offset 0 still closes a line, the empty one before it.
      if (at > 0)
        expected.push_back(std::string(at, 'q'));
      else
        expected.push_back("");
      expected.push_back(std::string(80 - at, 'q'));
      EXPECT_EQ(lines, expected) << "break at " << at;
    }
    std::string text(80, 'q');
    text[at] = '\0';
    const std::vector<std::string> lines = Split(text);
    // Unlike a break, a NUL at offset 0 closes nothing, so there are no lines at all.
    if (at == 0) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{std::string(at, 'q')}) << "NUL at " << at;
    }
  }
}

TEST(PlainDisplayListTest, SetTextAndLoadFromFileSplitAlike) {
  TempDir dir;
  for (const SplitCase& c : kSplitCases) {
    PlainDisplayList from_text;
    from_text.SetText(c.text);
    EXPECT_EQ(Lines(from_text), c.lines);
    PlainDisplayList from_file;
    from_file.LoadFromFile(dir.Write("f.csv", c.text));
    EXPECT_EQ(Lines(from_file), c.lines);
  }
}

// The list keeps its line starts in groups of 64 lines, each start but the first as 16 bits from
// the group's first, and a group whose lines lie farther apart whole: lists of lines that make
// short groups, wide groups and both, in turn and at group edges, read back as they were split,
// whether split at once or added line by line.
TEST(PlainDisplayListTest, LinesOfEveryLengthAroundTheGroupsOfItsIndex) {
  struct Case {
    const char* what;
    size_t count;
    size_t (*length)(size_t i);  // of line i
  };
  const Case cases[] = {
      {"short lines", 1000, [](size_t i) { return i % 7; }},
      {"wide groups", 300, [](size_t i) { return 300 + i % 5; }},
      {"one long line per group", 700, [](size_t i) { return i % 64 == 63 ? 20000 : size_t{3}; }},
      {"a long line at a group's start", 200, [](size_t i) { return i % 64 == 0 ? 17000 : i % 3; }},
      {"wide groups in turn with short", 1000,
       [](size_t i) { return (i / 64) % 2 == 0 ? size_t{1} : size_t{400}; }},
      {"the group's last offset at the limit", 130,
       [](size_t i) { return i == 62 ? 16383 - 62 * 2 : size_t{0}; }},
  };
  const char* const kBreaks[] = {"\r\n", "\n", "\r"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    std::string text;
    for (size_t i = 0; i < c.count; ++i) {
      lines.push_back(std::string(c.length(i), static_cast<char>('a' + i % 26)));
      text += lines.back() + kBreaks[i % 3];
    }
    PlainDisplayList split;
    split.SetText(text);
    EXPECT_EQ(Lines(split), lines);
    uint64_t bytes = 0;
    for (const std::string& line : lines)
      bytes += line.size();
    EXPECT_EQ(split.TextBytes(), bytes);
    PlainDisplayList added;
    for (const std::string& line : lines)
      added.Add(line);
    EXPECT_EQ(Lines(added), lines);
  }
}

TEST(PlainDisplayListTest, AddClearAndText) {
  PlainDisplayList list;
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Text(), "");
  list.Add("first");
  list.Add("");
  list.Add("third;x");
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Line(1), "");
  // Text() puts CR LF after each line, the last one included. Text that came in with other breaks
  // is therefore not given back byte for byte.
  EXPECT_EQ(list.Text(), "first\r\n\r\nthird;x\r\n");
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Text(), "");
}

TEST(PlainDisplayListTest, AddAfterSetTextAndLoad) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // after Add("new")
  };
  // Add must start a new line even when the text had no final break: "a" followed by "new" is two
  // lines, not "anew". Bytes behind a NUL must not turn up in front of the added line.
  const Case cases[] = {
      {"", {"new"}},
      {"a", {"a", "new"}},
      {"a\r\n", {"a", "new"}},
      {"a\r\nb\r", {"a", "b", "new"}},
      {"a\n\r", {"a", "", "new"}},
      {std::string("a\n\0zzz\r\n", 9), {"a", "new"}},
      {std::string("a\0zzz", 5), {"a", "new"}},
      {std::string("\0zzz", 4), {"new"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    PlainDisplayList list;
    list.SetText(c.text);
    list.Add("new");
    EXPECT_EQ(Lines(list), c.lines) << c.text;
    PlainDisplayList loaded;
    loaded.LoadFromFile(dir.Write("a.csv", c.text));
    loaded.Add("new");
    EXPECT_EQ(Lines(loaded), c.lines) << c.text;
  }
  PlainDisplayList many;
  for (int i = 0; i < 5000; ++i)
    many.Add(std::string(static_cast<size_t>(i % 300), 'x'));
  ASSERT_EQ(many.Count(), 5000u);
  for (int i = 0; i < 5000; ++i)
    ASSERT_EQ(many.Line(static_cast<size_t>(i)).size(), i % 300u);
}

TEST(PlainDisplayListTest, SetTextFromItsOwnText) {
  PlainDisplayList list;
  list.SetText("a\nbb\nccc");
  // The argument comes from the list that is being replaced, so SetText must not lose the old text
  // before it has taken the new lines from it.
  list.SetText(list.Line(1));
  EXPECT_EQ(Lines(list), std::vector<std::string>{"bb"});
}

TEST(PlainDisplayListTest, KeepsEveryByteOtherThanBreaksAndNul) {
  std::string text;
  // Starting at 1 leaves out NUL; without CR and LF, 253 byte values remain and must form one
  // line.
  for (int c = 1; c < 256; ++c) {
    if (c != '\r' && c != '\n') text.push_back(static_cast<char>(c));
  }
  PlainDisplayList list;
  list.SetText(text);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Line(0), text);
}

TEST(PlainDisplayListTest, FailedLoadLeavesTheListEmpty) {
  TempDir dir;
  PlainDisplayList list;
  // The old lines make the final check meaningful: a list that was empty from the start would have
  // Count() 0 anyway.
  list.SetText("old\nlines");
  const std::string missing = (dir.path() / "missing.csv").string();
  try {
    list.LoadFromFile(missing);
    FAIL() << "no error";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + missing + "\". No such file or directory");
  }
  EXPECT_EQ(list.Count(), 0u);
}

TEST(ReadFileBytesTest, DirectoryAndMissingFileAreOpenErrors) {
  TempDir dir;
  const std::string path = dir.path().string();
  try {
    ReadFileBytes(path);
    FAIL() << "no error";
  } catch (const FileOpenError& e) {
    // Linux lets a directory be opened for reading and fails only at the read, yet the caller must
    // get the same error type as for a missing file.
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". Is a directory");
  }
  EXPECT_THROW(ReadFileBytes(path + "/nothing/here"), FileOpenError);
}

// Every byte but NUL is text; a NUL ends the text, wherever it falls.
TEST(ReadFileBytesTest, ReadsEveryByteUpToTheFirstNul) {
  TempDir dir;
  // 7919 leaves 14 when divided by 255, and 14 shares no factor with 255, so the bytes run through
  // 1 to 255 (1, 15, 29, ...) without a NUL. CR and LF are among them and must come back
  // unchanged.
  std::string bytes;
  for (int i = 0; i < 200000; ++i)
    bytes.push_back(static_cast<char>(1 + (i * 7919) % 255));
  EXPECT_EQ(ReadFileBytes(dir.Write("bin", bytes)), bytes);
  EXPECT_EQ(ReadFileBytes(dir.Write("empty", "")), "");
  // The places cover the first and last byte, the last byte of the first 64 KiB, and one beyond
  // it. At 0 the result must be empty.
  for (const size_t at : {size_t{0}, size_t{1}, size_t{65535}, size_t{70000}, size_t{199999}}) {
    std::string with_nul = bytes;
    with_nul[at] = '\0';
    EXPECT_EQ(ReadFileBytes(dir.Write("with-nul", with_nul)), bytes.substr(0, at)) << at;
  }
}

// A source that never ends still ends at its first NUL: /dev/zero, and a pipe whose writer
// stays open after a NUL. Read in a child that an alarm ends, so that a reader that would go on
// fails the test instead of hanging it.
TEST(ReadFileBytesTest, EndlessSourcesEndAtTheFirstNul) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/zero, pipes named by path and a child process an alarm ends (fork)";
#else
  // The child's exit status carries the result: 0 when the read came back empty. The limit of 10
  // ends a read that would not stop.
  EXPECT_EQ(testing::RunBounded([] { return ReadFileBytes("/dev/zero").empty() ? 0 : 1; }, 10), 0);

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string text("line 1\r\nline 2\0after", 21);
  // The few bytes fit into the pipe's buffer, so this write returns although nobody is reading
  // yet.
  ASSERT_EQ(write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // This path names a descriptor that is already open. The child inherits it, so the parent must
  // keep it open until the child is done.
  const std::string path = "/dev/fd/" + std::to_string(pipe_fds[0]);
  const int status = testing::RunBounded(
      [&] {
        close(pipe_fds[1]);  // the parent's copy stays open: the pipe never reaches its end
        return ReadFileBytes(path) == "line 1\r\nline 2" ? 0 : 1;
      },
      10);
  // Closing the write end before the child has finished would give the reader an ordinary end of
  // file, and the test would pass without the NUL having stopped anything.
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_EQ(status, 0);
#endif
}

}  // namespace
}  // namespace dravello
