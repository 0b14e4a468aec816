// memo_bench: times the memo control on a 900,000-line database, beside QPlainTextEdit doing the
// same jobs in the same run. Every scenario runs in a child process of its own, so that its peak
// memory is its own. Offscreen platform; plain wall-clock timing, one run per figure.
//
//   memo_bench [--db FILE] [--skip-baseline]
//
// Without --db the database is written by the core's generator (gen_bin_db, 900,000 lines) into a
// temporary folder.
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/controls/ansi_text.h"
#include "app/controls/controls.h"
#include "app/controls/memo/memo.h"
#include "data/display_list.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Resident and peak resident memory of this process, in bytes.
struct Memory {
  // Both stay 0 when the status file lacks the matching line.
  double rss = 0;
  double peak = 0;
};

// Walks /proc/self/status token by token, so units and lines it does not want pass through key and
// match nothing. The kernel gives these two figures in units of 1024 bytes: "VmRSS: 2048 kB"
// becomes 2,097,152.
Memory ReadMemory() {
  Memory m;
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    double kb = 0;
    if (key == "VmRSS:" && status >> kb) m.rss = kb * 1024;
    if (key == "VmHWM:" && status >> kb) m.peak = kb * 1024;
  }
  return m;
}

// Results go from the child to the parent as "name value" lines on a pipe.
FILE* g_out = nullptr;
// Works only in a child, after RunChild has set g_out. A name must have no blanks and at most 127
// characters, because the parent reads it back with %127s.
void Report(const char* name, double value) {
  std::fprintf(g_out, "%s %.9g\n", name, value);
}

// Reads the whole file whatever the limit is; lines past the limit are walked over but not kept.
std::vector<std::string> ReadLines(const std::string& path, size_t limit) {
  std::vector<std::string> lines;
  const std::string bytes = dravello::ReadFileBytes(path);
  dravello::ForEachLine(bytes, [&](size_t b, size_t e) {
    if (lines.size() < limit) lines.emplace_back(bytes.substr(b, e - b));
  });
  return lines;
}

// The database's lines, repeated from the top until there are n, joined by LF.
std::string Lines(const std::string& path, size_t n) {
  const std::vector<std::string> lines = ReadLines(path, SIZE_MAX);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += lines[i % lines.size()];
    out += '\n';
  }
  return out;
}

// Brings a widget on screen before any clock starts, so that a scenario times its own job and not
// the creation and first paint of the window. It does not own the widget, which must outlive it.
struct Shown {
  explicit Shown(QWidget* w) : widget(w) {
    widget->resize(852, 521);  // M_Bin's size
    widget->show();
    // An abort ends only the child; RunChild sees the abnormal exit and reports it.
    if (!QTest::qWaitForWindowExposed(widget)) std::abort();
    widget->repaint();
  }
  QWidget* widget;
};

// ---- scenarios, each run in its own child --------------------------------------------------

void MemoLoad(const std::string& db) {
  dravello::Memo memo;
  Shown shown(&memo);
  // Taken after the empty memo is shown, so the window's own memory is not counted as growth.
  const Memory before = ReadMemory();
  const auto t0 = Clock::now();
  // The file is read inside the timed part, and the temporary string it is read into counts
  // towards the peak.
  memo.SetText(dravello::ReadFileBytes(db));
  // repaint() paints before it returns. With update() the paint would wait for the event loop and
  // fall outside the clock.
  memo.viewport()->repaint();
  const auto t1 = Clock::now();
  const Memory after = ReadMemory();
  Report("memo_load_s", Seconds(t0, t1));
  // The peak is compared with resident memory before the load, so it includes temporary copies
  // made on the way. The resident figure below holds only what remains afterwards.
  Report("memo_load_peak_bytes", after.peak - before.rss);
  Report("memo_load_rss_bytes", after.rss - before.rss);
  Report("memo_lines", static_cast<double>(memo.Count()));

  // Count and Line(i) over every line, and a repaint after a jump into the middle.
  const auto t2 = Clock::now();
  // The sum is tested after the clock stops, so the calls have a used result and cannot be dropped
  // as dead work.
  size_t total = 0;
  for (size_t i = 0; i < memo.Count(); ++i)
    total += memo.Line(i).size();
  const auto t3 = Clock::now();
  Report("memo_line_ns", Seconds(t2, t3) * 1e9 / static_cast<double>(memo.Count()));
  if (total == 0) std::abort();
  const auto t4 = Clock::now();
  memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum() / 2);
  memo.viewport()->repaint();
  const auto t5 = Clock::now();
  Report("memo_scroll_paint_s", Seconds(t4, t5));

  // Created before t6, so making the folder is not part of the save time.
  QTemporaryDir dir;
  const auto t6 = Clock::now();
  memo.SaveToFile(dir.filePath("saved.csv").toStdString());
  const auto t7 = Clock::now();
  Report("memo_save_s", Seconds(t6, t7));
}

void MemoAdds(const std::string& db) {
  // Split into strings before either clock starts, so both runs below time the same 100,000
  // ready-made lines.
  const std::vector<std::string> lines = ReadLines(db, 100000);
  {
    // Each variant has its own memo in its own scope, so the second starts empty and the first is
    // gone by then.
    dravello::Memo memo;
    Shown shown(&memo);
    const auto t0 = Clock::now();
    memo.BeginUpdate();
    for (const std::string& line : lines)
      memo.Add(line);
    memo.EndUpdate();
    memo.viewport()->repaint();
    const auto t1 = Clock::now();
    Report("memo_adds_s", Seconds(t0, t1));
  }
  {
    // The same without an update: every Add signals and schedules a repaint.
    dravello::Memo memo;
    Shown shown(&memo);
    const auto t0 = Clock::now();
    for (const std::string& line : lines)
      memo.Add(line);
    memo.viewport()->repaint();
    const auto t1 = Clock::now();
    Report("memo_adds_no_update_s", Seconds(t0, t1));
  }
}

void MemoPaste(const std::string& db) {
  // Building the text and filling the clipboard happen before the clock; the paste figures cover
  // only what the key press sets off, plus the paint.
  const QString text = dravello::AnsiToQString(Lines(db, 1000000));
  QApplication::clipboard()->setText(text);
  {
    dravello::Memo memo;
    Shown shown(&memo);
    memo.setFocus();
    const auto t0 = Clock::now();
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    memo.viewport()->repaint();
    const auto t1 = Clock::now();
    // The pasted text ends in LF, and the check expects exactly 1,000,000 lines: the empty rest
    // after the last LF is not counted as a line. A wrong count aborts before the figure is
    // reported.
    if (memo.Count() != 1000000) std::abort();
    Report("memo_paste_s", Seconds(t0, t1));
  }
  {
    // Into the middle of the loaded database.
    dravello::Memo memo;
    Shown shown(&memo);
    memo.SetText(dravello::ReadFileBytes(db));
    // An insertion point inside a line, so the paste has to split that line and join its halves to
    // the first and last pasted text.
    memo.SetSelection(dravello::MemoSelection({memo.Count() / 2, 3}));
    memo.setFocus();
    const auto t0 = Clock::now();
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    memo.viewport()->repaint();
    const auto t1 = Clock::now();
    Report("memo_paste_middle_s", Seconds(t0, t1));
  }
}

void MemoTyping(const std::string& db) {
  dravello::Memo memo;
  Shown shown(&memo);
  memo.SetText(Lines(db, 1000000));
  memo.SetSelection(dravello::MemoSelection({500000, 10}));
  memo.setFocus();
  memo.viewport()->repaint();

  // Sends one key count times and reports mean, worst and first under name plus a suffix:
  // "memo_type" gives memo_type_mean_s, memo_type_max_s and memo_type_first_s, the keys main
  // prints. With paint false a press is timed without a forced repaint; with true the repaint is
  // included.
  auto time_keys = [&](const char* name, Qt::Key key, int count, bool paint) {
    double total = 0;
    double worst = 0;
    double first = 0;
    for (int i = 0; i < count; ++i) {
      const auto t0 = Clock::now();
      QTest::keyClick(&memo, key);
      if (paint) memo.viewport()->repaint();
      const double s = Seconds(t0, Clock::now());
      // The first press is kept apart because it may pay a one-time cost, such as preparing for
      // edits at a new place. It still counts in the mean and the worst.
      if (i == 0) first = s;
      total += s;
      worst = std::max(worst, s);
    }
    const std::string base(name);
    Report((base + "_mean_s").c_str(), total / count);
    Report((base + "_max_s").c_str(), worst);
    Report((base + "_first_s").c_str(), first);
  };
  time_keys("memo_type", Qt::Key_K, 2000, false);
  time_keys("memo_type_paint", Qt::Key_K, 500, true);
  memo.SetSelection(dravello::MemoSelection({250000, 5}));
  time_keys("memo_enter", Qt::Key_Return, 500, false);
  time_keys("memo_backspace", Qt::Key_Backspace, 500, false);
  if (memo.Count() != 1000000) std::abort();
}

// What a screen reader costs on a 1,000,000-line memo: the accessible text interface's first
// query once a client listens (it measures every line once), reading lines and ranges by offset,
// and typing, Enter and caret moves with the text events sent (the platform's accessibility
// switched on, as a screen reader does).
void MemoAccessible(const std::string& db) {
  dravello::Memo memo;
  Shown shown(&memo);
  memo.SetText(Lines(db, 1000000));
  QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
  const auto t0 = Clock::now();
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&memo)->textInterface();
  // Also the upper bound for the random offsets below.
  const int count = text->characterCount();
  const auto t1 = Clock::now();
  Report("a11y_first_query_s", Seconds(t0, t1));
  memo.setFocus();

  // A fixed seed, so that runs with the same build and text ask for the same offsets.
  std::mt19937 rng(3);
  // Both ends are included, so the offset just past the last character is queried too.
  std::uniform_int_distribution<int> offset(0, count);
  const int kQueries = 20000;
  size_t read = 0;
  const auto t2 = Clock::now();
  for (int i = 0; i < kQueries; ++i) {
    int start = 0;
    int end = 0;
    read += text->textAtOffset(offset(rng), QAccessible::LineBoundary, &start, &end).size();
  }
  const auto t3 = Clock::now();
  for (int i = 0; i < kQueries; ++i) {
    const int start = offset(rng);
    // Clamped to the text: with count 1,000, a start of 900 reads 100 characters and a start of
    // 1,000 reads none.
    read += text->text(start, std::min(count, start + 200)).size();
  }
  const auto t4 = Clock::now();
  if (read == 0) std::abort();
  Report("a11y_line_at_offset_s", Seconds(t2, t3) / kQueries);
  Report("a11y_range_s", Seconds(t3, t4) / kQueries);

  memo.SetSelection(dravello::MemoSelection({500000, 10}));
  auto time_keys = [&](const char* name, Qt::Key key, int n) {
    double total = 0;
    double worst = 0;
    for (int i = 0; i < n; ++i) {
      const auto k0 = Clock::now();
      QTest::keyClick(&memo, key);
      // Asked inside the timed part, so turning the caret's place into a character offset counts
      // in each key's cost.
      text->cursorPosition();  // what the screen reader asks next
      const double s = Seconds(k0, Clock::now());
      total += s;
      worst = std::max(worst, s);
    }
    Report((std::string(name) + "_mean_s").c_str(), total / n);
    Report((std::string(name) + "_max_s").c_str(), worst);
  };
  time_keys("a11y_type", Qt::Key_K, 1000);
  time_keys("a11y_enter", Qt::Key_Return, 300);
  time_keys("a11y_down", Qt::Key_Down, 1000);
  // The 300 Enters each add a line; letters and Down moves add none.
  if (memo.Count() != 1000300) std::abort();
}

// Bad input: one line of 50 MB. Load + paint, End, then typing at its end.
void MemoLongLine(const std::string&) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("long.csv").toStdString();
  {
    // The inner scope closes the stream, so the file is complete before it is read back. 50 blocks
    // of 1,048,576 bytes without a line end make one line of 52,428,800 characters.
    std::ofstream out(path, std::ios::binary);
    const std::string block(1 << 20, 'w');
    for (int i = 0; i < 50; ++i)
      out << block;
  }
  dravello::Memo memo;
  Shown shown(&memo);
  memo.setFocus();
  const auto t0 = Clock::now();
  memo.SetText(dravello::ReadFileBytes(path));
  memo.viewport()->repaint();
  const auto t1 = Clock::now();
  QTest::keyClick(&memo, Qt::Key_End);
  memo.viewport()->repaint();
  const auto t2 = Clock::now();
  QTest::keyClick(&memo, Qt::Key_K);
  memo.viewport()->repaint();
  const auto t3 = Clock::now();
  QTest::keyClick(&memo, Qt::Key_K);
  memo.viewport()->repaint();
  const auto t4 = Clock::now();
  Report("long_load_s", Seconds(t0, t1));
  Report("long_end_s", Seconds(t1, t2));
  Report("long_type_first_s", Seconds(t2, t3));
  Report("long_type_next_s", Seconds(t3, t4));
}

void PlainLoad(const std::string& db) {
  QPlainTextEdit edit;
  // Without wrapping, long lines are not broken to the window's width, which would add layout work
  // to the baseline.
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  Shown shown(&edit);
  const Memory before = ReadMemory();
  const auto t0 = Clock::now();
  // The file read and the conversion to QString are both timed: the first matches MemoLoad, the
  // second is work this widget cannot do without.
  edit.setPlainText(dravello::AnsiToQString(dravello::ReadFileBytes(db)));
  edit.viewport()->repaint();
  const auto t1 = Clock::now();
  const Memory after = ReadMemory();
  Report("plain_load_s", Seconds(t0, t1));
  Report("plain_load_peak_bytes", after.peak - before.rss);
}

void PlainAdds(const std::string& db) {
  const std::vector<std::string> lines = ReadLines(db, 100000);
  QPlainTextEdit edit;
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  Shown shown(&edit);
  const auto t0 = Clock::now();
  // Holds back painting during the loop, the counterpart of the memo's BeginUpdate.
  edit.setUpdatesEnabled(false);
  for (const std::string& line : lines)
    edit.appendPlainText(dravello::AnsiToQString(line));
  edit.setUpdatesEnabled(true);
  edit.viewport()->repaint();
  const auto t1 = Clock::now();
  Report("plain_adds_s", Seconds(t0, t1));
}

// Runs fn in a child process with its own application object; returns its reports.
std::map<std::string, double> RunChild(int argc, char** argv, const std::function<void()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  // Keeps text still in the buffer from being copied into the child.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    g_out = fdopen(fds[1], "w");
    // Created after the fork, so each scenario has a fresh application and the parent never has
    // one.
    QApplication app(argc, argv);
    dravello::InitControls();
    fn();
    // Flushes the reports into the pipe; _Exit below would drop buffered output. _Exit also skips
    // static destructors and exit handlers, and the child never returns into main, so only the
    // parent removes main's temporary folder.
    std::fclose(g_out);
    std::_Exit(0);
  }
  // The parent must give up its write end, or the read loop below would never see the end of the
  // pipe.
  close(fds[1]);
  std::map<std::string, double> out;
  FILE* in = fdopen(fds[0], "r");
  char name[128];
  double value = 0;
  while (std::fscanf(in, "%127s %lf", name, &value) == 2)
    out[name] = value;
  std::fclose(in);
  int status = 0;
  // Waits only after the pipe is drained; waiting first could hang both sides if the child filled
  // the pipe.
  waitpid(pid, &status, 0);
  // Whatever reached the pipe before a failure is still returned, and the remaining scenarios
  // still run.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "a scenario failed (status %d)\n", status);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any fork, so that each child inherits it before creating its application.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  std::string db;
  bool baseline = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc) db = argv[++i];
    if (std::strcmp(argv[i], "--skip-baseline") == 0) baseline = false;
  }
  QTemporaryDir dir;
  if (db.empty()) {
#ifdef DRAVELLO_GEN_BIN_DB
    db = dir.filePath("bins_900k.csv").toStdString();
    const std::string command =
        std::string(DRAVELLO_GEN_BIN_DB) + " --lines 900000 --out '" + db + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "cannot run %s\n", command.c_str());
      return 1;
    }
#else
    std::fprintf(stderr, "no generator built: give --db FILE\n");
    return 1;
#endif
  }
  // The divisor of the memory ratios below: growth of 90 MB on a 45 MB file prints as 2.00 x.
  const double file_bytes = static_cast<double>(dravello::ReadFileBytes(db).size());

  std::map<std::string, double> r;
  // Runs one child at a time, so scenarios do not compete for the processor, and merges its
  // figures into r. An equal name would overwrite an earlier figure, hence the prefixes memo_,
  // a11y_, long_ and plain_.
  auto run = [&](void (*scenario)(const std::string&)) {
    for (const auto& [k, v] : RunChild(argc, argv, [&] { scenario(db); }))
      r[k] = v;
  };
  run(MemoLoad);
  run(MemoAdds);
  run(MemoPaste);
  run(MemoTyping);
  run(MemoLongLine);
  run(MemoAccessible);
  if (baseline) {
    run(PlainLoad);
    run(PlainAdds);
  }

  // Turns seconds into milliseconds, 0.25 into 250. A figure that never arrived prints as -1,
  // while reading r directly, as the ratios do, gives 0 for a missing name.
  auto ms = [&](const char* k) { return r.count(k) ? r[k] * 1e3 : -1.0; };
  std::printf("database: %s, %.0f lines, %.1f MB\n\n", db.c_str(), r["memo_lines"],
              file_bytes / 1e6);
  std::printf("%-52s %12s %12s\n", "memo", "measured", "goal");
  // The goals are printed text for the reader; nothing compares them with the measurements.
  std::printf("%-52s %9.1f ms %9s ms\n", "load from file + first paint", ms("memo_load_s"), "300");
  std::printf("%-52s %10.2f x %10s x\n", "  peak memory growth / file size",
              r["memo_load_peak_bytes"] / file_bytes, "2");
  std::printf("%-52s %10.2f x\n", "  resident memory growth / file size",
              r["memo_load_rss_bytes"] / file_bytes);
  std::printf("%-52s %9.1f ns\n", "Line(i) over every line, per call", r["memo_line_ns"]);
  std::printf("%-52s %9.2f ms\n", "jump to the middle + paint", ms("memo_scroll_paint_s"));
  std::printf("%-52s %9.1f ms\n", "save to file", ms("memo_save_s"));
  std::printf("%-52s %9.1f ms %9s ms\n", "100,000 adds in one update + end update + paint",
              ms("memo_adds_s"), "100");
  std::printf("%-52s %9.1f ms\n", "100,000 adds without an update + paint",
              ms("memo_adds_no_update_s"));
  std::printf("%-52s %9.1f ms %9s ms\n", "paste of 1,000,000 lines (Ctrl+V) + paint",
              ms("memo_paste_s"), "500");
  std::printf("%-52s %9.1f ms\n", "  the same into the middle of the database",
              ms("memo_paste_middle_s"));
  std::printf("%-52s %9.4f ms %9s ms\n", "typing a character, 1,000,000 lines: mean",
              ms("memo_type_mean_s"), "1");
  // The counts in these labels repeat those passed to time_keys and must change together with
  // them.
  std::printf("%-52s %9.4f ms\n", "  worst of 2000", ms("memo_type_max_s"));
  std::printf("%-52s %9.4f ms\n", "typing a character + repaint: mean",
              ms("memo_type_paint_mean_s"));
  std::printf("%-52s %9.4f ms\n", "  worst of 500", ms("memo_type_paint_max_s"));
  std::printf("%-52s %9.4f ms\n", "Enter at line 250,000: first", ms("memo_enter_first_s"));
  std::printf("%-52s %9.4f ms\n", "  mean of 500", ms("memo_enter_mean_s"));
  std::printf("%-52s %9.4f ms\n", "  worst of 500", ms("memo_enter_max_s"));
  std::printf("%-52s %9.4f ms\n", "Backspace joining lines: first", ms("memo_backspace_first_s"));
  std::printf("%-52s %9.4f ms\n", "  mean of 500", ms("memo_backspace_mean_s"));
  std::printf("%-52s %9.4f ms\n", "  worst of 500", ms("memo_backspace_max_s"));
  std::printf("%-52s %9.1f ms\n", "one 50 MB line: load + paint", ms("long_load_s"));
  std::printf("%-52s %9.1f ms\n", "  End + paint", ms("long_end_s"));
  std::printf("%-52s %9.1f ms\n", "  typing at its end + paint: first", ms("long_type_first_s"));
  std::printf("%-52s %9.1f ms\n", "  next", ms("long_type_next_s"));
  std::printf("%-52s %9.1f ms\n", "accessible text, 1,000,000 lines: first query",
              ms("a11y_first_query_s"));
  std::printf("%-52s %9.4f ms\n", "  line at a random offset", ms("a11y_line_at_offset_s"));
  std::printf("%-52s %9.4f ms\n", "  200 characters at a random offset", ms("a11y_range_s"));
  std::printf("%-52s %9.4f ms %9s ms\n", "  typing a character + events: mean",
              ms("a11y_type_mean_s"), "1");
  std::printf("%-52s %9.4f ms\n", "    worst of 1000", ms("a11y_type_max_s"));
  std::printf("%-52s %9.4f ms\n", "  Enter at line 500,000 + events: mean",
              ms("a11y_enter_mean_s"));
  std::printf("%-52s %9.4f ms\n", "    worst of 300", ms("a11y_enter_max_s"));
  std::printf("%-52s %9.4f ms\n", "  Down + caret event: mean", ms("a11y_down_mean_s"));
  std::printf("%-52s %9.4f ms\n", "    worst of 1000", ms("a11y_down_max_s"));
  if (baseline) {
    std::printf("\n%-52s %12s %12s\n", "QPlainTextEdit (same run)", "measured", "memo faster");
    // The baseline's figure divided by the memo's, so above 1 favours the memo: 1.2 s against 0.3
    // s prints 4.0 x. In the memory row the same ratio means less growth, not speed.
    std::printf("%-52s %9.1f ms %10.1f x\n", "setPlainText + first paint", ms("plain_load_s"),
                r["plain_load_s"] / r["memo_load_s"]);
    std::printf("%-52s %10.2f x %10.1f x\n", "  peak memory growth / file size",
                r["plain_load_peak_bytes"] / file_bytes,
                r["plain_load_peak_bytes"] / r["memo_load_peak_bytes"]);
    std::printf("%-52s %9.1f ms %10.1f x\n", "appendPlainText of 100,000 lines + paint",
                ms("plain_adds_s"), r["plain_adds_s"] / r["memo_adds_s"]);
  }
  return 0;
}
