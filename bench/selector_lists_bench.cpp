// selector_lists_bench: the start-up load of the program's window offscreen on a small database
// with a configuration whose three selector lists are as long as the file allows, and reports
// the time and CPU from the first timer tick to LoadedFlag and the peak memory above the window
// before the load.
//   - "missing": each count is N and the file holds none of the numbered keys (every entry
//     reads as "??");
//   - "shuffled": each list holds N distinct entries (a word of 3 to 12 capitals and a number)
//     under keys in shuffled order, as a hand-made file might;
//   - "written": the same entries in the order the program and dravello-cli write a list: keys
//     counting up, entries in the selector's order.
// Usage: selector_lists_bench [--entries N] [--kind missing|shuffled|written|all]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/controls/drop_down_list.h"
#include "app/main_window.h"
#include "app/pages/filter_page.h"
#include "app/platform/services.h"
#include "window_bench_support.h"

namespace {

using dravello::bench::QuietServices;
using dravello::bench::StatusKb;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

enum class Kind { kMissing, kShuffled, kWritten };

// A list section with count n, its entries as kind says.
void WriteList(std::ofstream& ini, const char* section, const char* count_key, const char* prefix,
               long n, Kind kind, std::mt19937& random) {
  ini << "[" << section << "]\r\n" << count_key << "=" << n << "\r\n";
  if (kind == Kind::kMissing) return;
  // Words of capitals as brands and card types are, made distinct by a number.
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::uniform_int_distribution<int> length(3, 12);
  std::vector<std::string> words;
  for (long i = 1; i <= n; ++i) {
    std::string word;
    for (int k = length(random); k > 0; --k)
      word += static_cast<char>(letter(random));
    words.push_back(word + " " + std::to_string(i));
  }
  std::vector<long> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  if (kind == Kind::kShuffled) {
    std::shuffle(order.begin(), order.end(), random);
  } else {
    std::sort(words.begin(), words.end());  // capitals, digits and blanks: the selector's order
  }
  for (long i : order)
    ini << prefix << i << "=" << words[static_cast<size_t>(i - 1)] << "\r\n";
}

int Measure(const char* database, long entries, Kind kind) {
  QTemporaryDir dir;
  QFile::copy(QString::fromUtf8(database), dir.filePath(QStringLiteral("bins_iso_demo.csv")));
  {
    std::ofstream ini(dir.filePath(QStringLiteral("Dravello.ini")).toStdString(),
                      std::ios::binary | std::ios::trunc);
    std::mt19937 random(1);
    ini << "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n";
    WriteList(ini, "BRANDS", "NumOfBrands", "Brand", entries, kind, random);
    WriteList(ini, "TYPE1", "NumOfTypes", "Type", entries, kind, random);
    WriteList(ini, "TYPE2", "NumOfTypes", "Type", entries, kind, random);
  }
  QuietServices services;
  auto form = std::make_unique<dravello::TForm1>(services, dir.path());
  form->Timer1()->stop();
  form->show();
  QCoreApplication::processEvents();

  const long rss_before_kb = StatusKb("VmRSS");
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak
  const double cpu_before = CpuSeconds();
  QElapsedTimer clock;
  clock.start();
  QMetaObject::invokeMethod(form->Timer1(), "timeout", Qt::DirectConnection);
  const double load_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const double cpu_s = CpuSeconds() - cpu_before;
  const long peak_kb = StatusKb("VmHWM");
  if (!form->LoadedFlag()) return 1;
  const dravello::FilterPage& filter = *form->Filter();
  std::printf(
      "3 lists x %ld entries %s: load %.3f s (CPU %.3f s), peak memory %.1f MB above the "
      "window before the load; selectors hold %d, %d and %d entries\n",
      entries,
      kind == Kind::kMissing    ? "missing"
      : kind == Kind::kShuffled ? "shuffled"
                                : "written",
      load_s, cpu_s, (peak_kb - rss_before_kb) / 1e3, filter.C_CardName()->Count(),
      filter.C_Type1()->Count(), filter.C_Type2()->Count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  long entries = 1000000;
  std::string kind = "all";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--entries") entries = std::atol(argv[i + 1]);
    if (option == "--kind") kind = argv[i + 1];
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int status = 0;
  if (kind == "all" || kind == "missing")
    status |= Measure(DRAVELLO_DEMO_DATABASE, entries, Kind::kMissing);
  if (kind == "all" || kind == "written")
    status |= Measure(DRAVELLO_DEMO_DATABASE, entries, Kind::kWritten);
  if (kind == "all" || kind == "shuffled")
    status |= Measure(DRAVELLO_DEMO_DATABASE, entries, Kind::kShuffled);
  return status;
}
