// The document: its line count, its edits and undo, and the ranges it reports to an observer,
// checked against a model of the text the observer last saw.
#include "text/document.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace dravello {
namespace {

// Every line, the empty last one included, joined by "\n".
std::string Joined(const TextDocument& document) {
  std::string out;
  for (size_t i = 0; i <= document.End().line; ++i) {
    if (i > 0) out += '\n';
    out += document.Line(i);
  }
  return out;
}

size_t Offset(const std::string& joined, TextPosition p) {
  size_t at = 0;
  for (size_t i = 0; i < p.line; ++i)
    at = joined.find('\n', at) + 1;
  return at + p.column;
}

// Keeps the text as the reports give it and checks each report against the document: the text
// before from and after to must be what it was at the last report.
class Follower : public DocumentObserver {
 public:
  explicit Follower(const TextDocument& document) : document_(document), seen_(Joined(document)) {}

  void TextReplaced(TextPosition from, TextPosition to) override {
    ++reports;
    const std::string now = Joined(document_);
    const size_t begin = Offset(now, from);
    const size_t end = Offset(now, to);
    ASSERT_LE(begin, end);
    const size_t after = now.size() - end;
    ASSERT_LE(begin + after, seen_.size()) << "the unchanged parts overlap";
    EXPECT_EQ(now.substr(0, begin), seen_.substr(0, begin)) << "text before the range changed";
    EXPECT_EQ(now.substr(end), seen_.substr(seen_.size() - after)) << "text after it changed";
    seen_ = now;
  }

  int reports = 0;

 private:
  const TextDocument& document_;
  std::string seen_;
};

TEST(TextDocumentTest, CountsTheLinesAsTheUserSeesThem) {
  struct Case {
    std::string text;
    size_t count;
    TextPosition end;
  };
  const Case cases[] = {
      {"", 0, {0, 0}},          {"\r\n", 1, {1, 0}},     {"abc", 1, {0, 3}},
      {"abc\r\n", 1, {1, 0}},   {"a\r\r\nb", 3, {2, 1}}, {std::string("ab\0c", 4), 1, {0, 2}},
      {"a\r\n\r\n", 2, {2, 0}},
  };
  for (const Case& c : cases) {
    TextDocument document;
    document.SetText(c.text);
    EXPECT_EQ(document.Count(), c.count) << ::testing::PrintToString(c.text);
    EXPECT_EQ(document.End(), c.end) << ::testing::PrintToString(c.text);
  }
}

TEST(TextDocumentTest, AddAppendsLinesAndEndsTheTextWithABreak) {
  struct Case {
    std::string before;
    std::vector<std::string> adds;
    std::string text;
  };
  const Case cases[] = {
      {"", {""}, "\r\n"},
      {"abc", {"d"}, "abc\r\nd\r\n"},
      {"abc\r\n", {"d"}, "abc\r\nd\r\n"},
      {"", {"a\r\nb\nc"}, "a\r\nb\r\nc\r\n"},
      {"", {"a\r\n"}, "a\r\n"},
      {"", {"\r\n"}, "\r\n"},
      {"", {std::string("x\0y", 3)}, "x\r\n"},
  };
  for (const Case& c : cases) {
    TextDocument document;
    document.SetText(c.before);
    for (const std::string& add : c.adds)
      document.Add(add);
    EXPECT_EQ(document.Text(), c.text) << ::testing::PrintToString(c.before);
  }
}

// Runs of typing, Backspace and Delete are one undo step; an edit of another kind, a closed run
// or an edit elsewhere starts a new one; a second undo takes back the first.
TEST(TextDocumentTest, UndoTakesBackTheLastStep) {
  using Step = std::function<void(TextDocument&)>;
  auto type = [](TextPosition at, const char* text) {
    return Step([=](TextDocument& d) { d.Edit(at, at, text, EditKind::kTyping); });
  };
  auto erase = [](TextPosition from, TextPosition to, EditKind kind) {
    return Step([=](TextDocument& d) { d.Edit(from, to, "", kind); });
  };
  auto close = Step([](TextDocument& d) { d.CloseUndoRun(); });
  auto undo = Step([](TextDocument& d) { d.Undo(); });
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string text;
  };
  const Case cases[] = {
      {"a typed run", {type({0, 3}, "x"), type({0, 4}, "y"), undo}, "abcdef\r\n"},
      {"typing elsewhere starts a step",
       {type({0, 3}, "x"), type({0, 0}, "y"), undo},
       "abcxdef\r\n"},
      {"a closed run", {type({0, 3}, "x"), close, type({0, 4}, "y"), undo}, "abcxdef\r\n"},
      {"Backspaces",
       {erase({0, 5}, {0, 6}, EditKind::kBackspace), erase({0, 4}, {0, 5}, EditKind::kBackspace),
        undo},
       "abcdef\r\n"},
      {"Deletes",
       {erase({0, 1}, {0, 2}, EditKind::kDelete), erase({0, 1}, {0, 2}, EditKind::kDelete), undo},
       "abcdef\r\n"},
      {"typing after Backspace is its own step",
       {erase({0, 5}, {0, 6}, EditKind::kBackspace), type({0, 5}, "Z"), undo},
       "abcde\r\n"},
      {"undo of the undo", {type({0, 3}, "\n"), undo, undo}, "abc\r\ndef\r\n"},
      {"a paste",
       {Step([](TextDocument& d) {
          d.Edit({0, 1}, {0, 3}, "1\r\n2", EditKind::kOther);
        }),
        undo},
       "abcdef\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument document;
    document.SetText("abcdef");
    EXPECT_FALSE(document.CanUndo());
    for (const Step& step : c.steps)
      step(document);
    EXPECT_TRUE(document.CanUndo());
    EXPECT_EQ(document.Text(), c.text);
  }
}

TEST(TextDocumentTest, UndoSelectsTheTextPutBack) {
  TextDocument document;
  document.SetText("one two");
  document.Edit({0, 0}, {0, 4}, "", EditKind::kOther);
  EXPECT_EQ(document.Undo(), MemoSelection({0, 0}, {0, 4}));
  EXPECT_EQ(document.Undo(), MemoSelection(TextPosition{0, 0}));
  EXPECT_EQ(document.Text(), "two\r\n");
}

TEST(TextDocumentTest, ChangesOtherThanEditsDropTheUndoStep) {
  const std::function<void(TextDocument&)> changes[] = {
      [](TextDocument& d) { d.Clear(); },
      [](TextDocument& d) { d.SetText("new"); },
      [](TextDocument& d) { d.Add("added"); },
      // A replace that is no edit of the user's leaves a step whose places may be gone.
      [](TextDocument& d) {
        d.Replace({0, 0}, {0, 4}, "");
      },
  };
  for (const auto& change : changes) {
    TextDocument document;
    document.SetText("abc");
    document.Edit({0, 0}, {0, 0}, "x", EditKind::kTyping);
    change(document);
    EXPECT_FALSE(document.CanUndo());
  }
}

// Reports come only when asked for and cover every change since the last one.
TEST(TextDocumentTest, ReportsGatherTheChangesSinceTheLast) {
  TextDocument document;
  document.SetText("ab\r\ncd\r\n");
  Follower follower(document);
  document.SetObserver(&follower);
  document.ReportChanges();  // SetText before the observer came: the whole text is new
  EXPECT_EQ(follower.reports, 1);
  document.ReportChanges();
  EXPECT_EQ(follower.reports, 1);  // nothing changed since
  document.Replace({0, 1}, {0, 1}, "x");
  document.Add("ef");
  document.Replace({1, 0}, {1, 1}, "");
  document.ReportChanges();
  EXPECT_EQ(follower.reports, 2);
  EXPECT_EQ(document.Text(), "axb\r\nd\r\nef\r\n");
  document.SetObserver(nullptr);
  document.Clear();
  document.ReportChanges();  // no one to tell, and nothing left pending
  document.SetObserver(&follower);
  document.ReportChanges();
  EXPECT_EQ(follower.reports, 2);
}

// Random edits, adds, undos and new texts, reported now after each and now after runs of them:
// every report leaves the text outside its range as the observer last saw it.
TEST(TextDocumentTest, ReportedRangesHoldEveryChange) {
  TextDocument document;
  std::string base;
  for (int i = 0; i < 300; ++i)
    base += std::to_string(i * 7919 % 1000) + (i % 7 == 0 ? "" : ";bank") + "\r\n";
  document.SetText(base);
  Follower follower(document);
  document.SetObserver(&follower);
  std::mt19937 rng(3);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
  auto at = [&] {
    const size_t line = pick(document.End().line);
    return TextPosition{line, pick(document.Line(line).size())};
  };
  for (int step = 0; step < 2000; ++step) {
    SCOPED_TRACE(step);
    TextPosition a = at();
    TextPosition b = pick(3) == 0 ? at() : a;
    if (b < a) std::swap(a, b);
    switch (pick(9)) {
      case 0:
        document.Add("added " + std::to_string(step));
        break;
      case 1:
        if (document.CanUndo()) document.Undo();
        break;
      case 2:
        if (step % 100 == 2) document.SetText(base.substr(0, pick(base.size())));
        break;
      case 3:
        document.Edit(a, b, "p;q\r\nr\ns", EditKind::kOther);
        break;
      case 4:
        document.Edit(a, b, "", EditKind::kDelete);
        break;
      default:
        document.Edit(a, b, step % 5 == 0 ? "\n" : "x", EditKind::kTyping);
        break;
    }
    if (pick(2) == 0) document.ReportChanges();
    if (::testing::Test::HasFatalFailure()) return;
  }
  document.ReportChanges();
  EXPECT_GT(follower.reports, 500);
}

}  // namespace
}  // namespace dravello
