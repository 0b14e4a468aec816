// app_bench: drives the program's main window offscreen on a generated database and reports
//   - the start-up load, from the first timer tick to LoadedFlag, and its peak memory;
//   - a filter run that lists every record ("All" everywhere, "??" sorted before "All");
//   - a lookup of 1,000,000 card numbers;
//   - for each, the longest stretch in which the window handled no events;
//   - "Open Database..." of another database of the same size, from the dialog's answer to its
//     lines shown on the first page;
//   - with --list, "Import BIN List..." of that public list, from the save dialog's answer to the
//     new database's lines shown (the import and the open).
// Usage: app_bench [--lines N] [--lookups N] [--long-texts] [--keep DIR] [--list FILE]
// --long-texts generates the database with gen_bin_db --long-texts (long bank names and web
// addresses) and card numbers of which 44% are found, instead of half.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/controls/controls.h"
#include "app/controls/drop_down_list.h"
#include "app/controls/memo/memo.h"
#include "app/main_window.h"
#include "app/pages/bin_database_page.h"
#include "app/pages/bulk_lookup_page.h"
#include "app/pages/filter_page.h"
#include "app/platform/services.h"
#include "data/display_list.h"
#include "window_bench_support.h"

namespace {

using dravello::bench::QuietServices;
using dravello::bench::StatusKb;

void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Measures the longest gap between two handlings of events, through a 1 ms timer.
class GapMeter {
 public:
  GapMeter() {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (clock_.isValid()) longest_ = std::max(longest_, clock_.nsecsElapsed());
      clock_.restart();
    });
  }
  void Start() {
    longest_ = 0;
    clock_.invalidate();
    timer_.start();
  }
  double StopMs() {
    timer_.stop();
    return static_cast<double>(longest_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

bool Run(const std::string& command) {
  std::fprintf(stderr, "$ %s\n", command.c_str());
  return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long lines = 900000;
  long lookups = 1000000;
  std::string keep;
  std::string list;
  bool long_texts = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--long-texts") {
      long_texts = true;
      continue;
    }
    if (i + 1 == argc) break;
    if (option == "--lines") lines = std::atol(argv[i + 1]);
    if (option == "--lookups") lookups = std::atol(argv[i + 1]);
    if (option == "--keep") keep = argv[i + 1];
    if (option == "--list") list = argv[i + 1];
    ++i;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dravello::InitControls();

  QTemporaryDir temp;
  const QString dir = keep.empty() ? temp.path() : QString::fromStdString(keep);
  const std::string db = (dir + "/bins_iso_demo.csv").toStdString();
  const std::string input = (dir + "/lookup.txt").toStdString();
  const std::string other = (dir + "/other.csv").toStdString();
  if (!QFileInfo::exists(QString::fromStdString(db)) &&
      !Run(std::string(DRAVELLO_GEN_BIN_DB) + " --lines " + std::to_string(lines) +
           (long_texts ? " --long-texts" : "") + " --out '" + db + "'")) {
    return 1;
  }
  if (!QFileInfo::exists(QString::fromStdString(input)) &&
      !Run(std::string(DRAVELLO_GEN_LOOKUP_INPUT) + " --db '" + db + "' --lines " +
           std::to_string(lookups) + (long_texts ? " --found-share 0.44" : "") + " --crlf --out '" +
           input + "'")) {
    return 1;
  }
  if (!QFileInfo::exists(QString::fromStdString(other)) &&
      !Run(std::string(DRAVELLO_GEN_BIN_DB) + " --lines " + std::to_string(lines) +
           " --seed 2 --out '" + other + "'")) {
    return 1;
  }
  {
    std::ofstream ini((dir + "/Dravello.ini").toStdString(), std::ios::binary | std::ios::trunc);
    ini << "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n[BRANDS]\r\nNumOfBrands=2\r\nBrand1=All\r\n"
           "Brand2=??\r\n[TYPE1]\r\nNumOfTypes=1\r\nType1=All\r\n[TYPE2]\r\nNumOfTypes=1\r\n"
           "Type1=All\r\n";
  }
  const double file_mb = static_cast<double>(QFileInfo(QString::fromStdString(db)).size()) / 1e6;

  QuietServices services;
  dravello::TForm1 form(services, dir);
  form.Timer1()->stop();
  form.show();
  QCoreApplication::processEvents();
  GapMeter gaps;

  // Start-up load.
  const long rss_before_kb = StatusKb("VmRSS");
  ResetPeakMemory();
  QElapsedTimer clock;
  clock.start();
  QMetaObject::invokeMethod(form.Timer1(), "timeout", Qt::DirectConnection);
  const double load_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const long peak_kb = StatusKb("VmHWM");
  if (!form.LoadedFlag()) return 1;
  std::printf("database: %ld lines, %.1f MB; %zu records loaded\n", lines, file_mb,
              form.Store().RecordCount());
  std::printf("start-up load (first tick to LoadedFlag): %.3f s\n", load_s);
  // The status gives kibibytes; a megabyte here, as for the file, is a million bytes.
  const double peak_mb = static_cast<double>(peak_kb) * 1024 / 1e6;
  const double above_mb = static_cast<double>(peak_kb - rss_before_kb) * 1024 / 1e6;
  std::printf(
      "peak memory: %.1f MB in all (%.2fx the file), %.1f MB above the window before "
      "the load (%.2fx)\n",
      peak_mb, peak_mb / file_mb, above_mb, above_mb / file_mb);

  // Filter run listing every record.
  dravello::FilterPage& filter = *form.Filter();
  QMetaObject::invokeMethod(form.Timer1(), "timeout", Qt::DirectConnection);
  if (!filter.B_Filter()->isEnabled()) return 1;
  gaps.Start();
  clock.restart();
  filter.B_Filter()->click();
  const double filter_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  std::printf(
      "filter run listing every record: %.3f s, %zu lines, longest gap without "
      "handling events %.1f ms\n",
      filter_s, filter.M_Filtr()->Count(), gaps.StopMs());

  // Type lists rebuilt after the user picks the brand "All".
  const int all = filter.C_CardName()->Find("All");
  gaps.Start();
  clock.restart();
  filter.C_CardName()->setCurrentIndex(all);
  emit filter.C_CardName()->activated(all);
  const double types_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  std::printf(
      "type lists after a brand change: %.3f s, %d and %d entries, longest gap without "
      "handling events %.1f ms\n",
      types_s, filter.C_Type1()->Count(), filter.C_Type2()->Count(), gaps.StopMs());

  // Lookup.
  dravello::BulkLookupPage& bulk = *form.BulkLookup();
  bulk.M_Lookup()->SetText(dravello::ReadFileBytes(input));
  gaps.Start();
  clock.restart();
  bulk.B_Lookup()->click();
  const double lookup_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  std::printf(
      "lookup of %zu lines: %.3f s, %zu found, %zu not found, longest gap without "
      "handling events %.1f ms\n",
      bulk.M_Lookup()->Count(), lookup_s, bulk.M_Found()->Count(), bulk.M_NotFound()->Count(),
      gaps.StopMs());

  // Open Database...: the dialog answers at once; the clock stops once the first page has
  // painted the new lines.
  dravello::BinDatabasePage& bin = *form.BinPage();
  services.open_answer = QString::fromStdString(other);
  const dravello::BinDatabase* before = &form.Database();
  clock.restart();
  bin.B_Open()->click();
  bin.M_Bin()->viewport()->repaint();
  const double open_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  if (&form.Database() == before) return 1;
  std::printf("open of another database (answer to lines shown): %.3f s, %zu lines, %zu records\n",
              open_s, bin.M_Bin()->Count(), form.Store().RecordCount());

  if (!list.empty()) {
    services.open_answer = QString::fromStdString(list);
    services.save_answer = dir + "/imported-bins.csv";
    before = &form.Database();
    clock.restart();
    bin.B_Import()->click();
    bin.M_Bin()->viewport()->repaint();
    const double import_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (&form.Database() == before) return 1;
    std::printf("import of %s and its open (answer to lines shown): %.3f s, %zu records\n",
                list.c_str(), import_s, form.Store().RecordCount());
  }
  return 0;
}
