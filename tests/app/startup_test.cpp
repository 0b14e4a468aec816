// The start-up load driven through the real window: configuration file, wait window, database
// load, selectors, counters, and its failures.
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <QDir>
#include <QWindow>
#include <QtTest>

#include "app/pages/filter_page.h"
#include "app/wait_form.h"
#include "app_test_support.h"
#include "data/tables/iso_countries.h"

namespace dravello::testing {
namespace {

// Notes what the world looked like whenever the wait window was shown.
class ShowWatcher : public QObject {
 public:
  ShowWatcher(QWidget* watched, std::function<void()> on_show) : on_show_(std::move(on_show)) {
    watched->installEventFilter(this);
  }
  int shows = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      ++shows;
      on_show_();
    }
    return false;
  }

 private:
  std::function<void()> on_show_;
};

// Counts the events of one type that a widget receives.
class EventCounter : public QObject {
 public:
  EventCounter(QWidget* watched, QEvent::Type type) : type_(type) {
    watched->installEventFilter(this);
  }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count;
    return false;
  }

 private:
  QEvent::Type type_;
};

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

const std::vector<std::string> kFirstRunIni = {"[BASE]",       "Korvessa=bins_iso_demo.csv",
                                               "[BRANDS]",     "NumOfBrands=1",
                                               "Brand1=All",   "[TYPE1]",
                                               "NumOfTypes=1", "Type1=All",
                                               "[TYPE2]",      "NumOfTypes=1",
                                               "Type1=All"};

const std::vector<std::string> kAllOnly = {"All"};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void FirstRunWritesConfigurationAndSelectsAll() {
    Program p;
    p.PutDatabase();
    p.Start();
    std::string ini_at_show;
    bool hourglass_at_show = false;
    ShowWatcher watcher(p.form().WaitForm(), [&] {
      ini_at_show = p.Ini();
      // Runs at the load's first pump, right after the hourglass is set.
      QTimer::singleShot(0, [&] { hourglass_at_show = QApplication::overrideCursor() != nullptr; });
    });
    p.Tick();

    QCOMPARE(watcher.shows, 1);
    QCOMPARE(NonEmptyLines(ini_at_show),
             (std::vector<std::string>{"[BASE]", "Korvessa=bins_iso_demo.csv"}));
    QVERIFY(hourglass_at_show);
    QCOMPARE(NonEmptyLines(p.Ini()), kFirstRunIni);
    for (const char* name : {"C_CardName", "C_Type1", "C_Type2"}) {
      QCOMPARE(Entries(p.Selector(name)), kAllOnly);
      QCOMPARE(p.Selector(name)->ItemIndex(), 0);
    }
    QCOMPARE(p.Selector("C_Country")->ItemIndex(), 0);
    QCOMPARE(p.Selector("C_Country")->currentText(), QStringLiteral("All"));
    QVERIFY(p.form().LoadedFlag());
    QVERIFY(!p.form().WaitForm()->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!p.Button("B_Filter")->isEnabled());
    QCOMPARE(p.MemoNamed("M_Bin")->Count(), size_t{10});
    QCOMPARE(std::string(p.MemoNamed("M_Bin")->Line(2)),
             std::string("400000;VISA;BANK A;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;"));
    QCOMPARE(p.form().Store().RecordCount(), size_t{8});
    QVERIFY(p.services.calls.empty());

    // A second start reads the lists back and writes nothing.
    const std::string written = p.Ini();
    p.StartAndLoad();
    QCOMPARE(p.Ini(), written);
    for (const char* name : {"C_CardName", "C_Type1", "C_Type2", "C_Country"}) {
      QCOMPARE(p.Selector(name)->Text(), std::string("All"));
    }
    QCOMPARE(Entries(p.Selector("C_CardName")), kAllOnly);
    QVERIFY(p.form().LoadedFlag());
  }

  void ConfiguredListsAreSortedCountedAndSelected() {
    Program p;
    p.PutDatabase(QStringLiteral("fixture.csv"));
    const std::string ini =
        "[BASE]\r\nKorvessa=fixture.csv\r\n"
        "[BRANDS]\r\nNumOfBrands=5\r\nBrand5=AMEX\r\nBrand1=VISA\r\nBrand4=All\r\n"
        "Brand2=maestro\r\nBrand6=ABOVE THE COUNT\r\n"
        "[TYPE1]\r\nNumOfTypes=0x10\r\nType2=All\r\nType1=CREDIT\r\nType3=DEBIT\r\n"
        "[TYPE2]\r\nNumOfTypes=3\r\nType1=GOLD\r\nType2=CLASSIC\r\nType3=GOLD\r\n";
    p.PutIni(ini);
    p.StartAndLoad();

    QCOMPARE(Entries(p.Selector("C_CardName")),
             (std::vector<std::string>{"??", "All", "AMEX", "maestro", "VISA"}));
    QCOMPARE(p.Selector("C_CardName")->ItemIndex(), 1);
    std::vector<std::string> type1(13, "??");
    type1.insert(type1.end(), {"All", "CREDIT", "DEBIT"});
    QCOMPARE(Entries(p.Selector("C_Type1")), type1);
    QCOMPARE(p.Selector("C_Type1")->Text(), std::string("All"));
    // A list without "All" is left without a selection; a duplicate is listed twice.
    QCOMPARE(Entries(p.Selector("C_Type2")), (std::vector<std::string>{"CLASSIC", "GOLD", "GOLD"}));
    QCOMPARE(p.Selector("C_Type2")->ItemIndex(), -1);
    QCOMPARE(p.Selector("C_Type2")->Text(), std::string());
    QCOMPARE(p.Selector("C_Type2")->currentText(), QString());
    // "All" above position 0 enables "Filter!".
    QVERIFY(p.Button("B_Filter")->isEnabled());
    QCOMPARE(p.Ini(), ini);
    QVERIFY(p.services.calls.empty());
  }

  // A count beyond what any list can hold (a typo) is refused: a message names the key and the
  // file once the wait window is gone, that list stays empty, and the rest loads as usual. The
  // counts are just above the bound, so that reading them all would still end.
  void CountAboveTheBoundIsRefusedAndTheRestLoads() {
    Program p;
    p.PutDatabase();
    p.PutIni(
        "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n"
        "[BRANDS]\r\nNumOfBrands=1000001\r\nBrand1=VISA\r\n"
        "[TYPE1]\r\nNumOfTypes=1\r\nType1=All\r\n"
        "[TYPE2]\r\nNumOfTypes=0xF4242\r\nType1=All\r\n");
    bool wait_window_at_message = true;
    bool hourglass_at_message = true;
    p.services.on_message = [&](const QString&) {
      wait_window_at_message = p.form().WaitForm()->isVisible();
      hourglass_at_message = QApplication::overrideCursor() != nullptr;
    };
    p.StartAndLoad();

    const QString ini = p.Path(QStringLiteral("Dravello.ini"));
    QCOMPARE(p.services.Messages(),
             (std::vector<QString>{"NumOfBrands=1000001 in section [BRANDS] of \"" + ini +
                                       "\" is more than the 1000000 entries a list may hold",
                                   "NumOfTypes=0xF4242 in section [TYPE2] of \"" + ini +
                                       "\" is more than the 1000000 entries a list may hold"}));
    QVERIFY(p.services.Errors().empty());
    QVERIFY(!wait_window_at_message);
    QVERIFY(!hourglass_at_message);
    QCOMPARE(p.Selector("C_CardName")->Count(), 0);
    QCOMPARE(p.Selector("C_CardName")->ItemIndex(), -1);
    QCOMPARE(p.Selector("C_Type2")->Count(), 0);
    QCOMPARE(Entries(p.Selector("C_Type1")), kAllOnly);
    QCOMPARE(p.Selector("C_Type1")->ItemIndex(), 0);
    QCOMPARE(p.Selector("C_Country")->Count(), 251);
    QCOMPARE(p.form().Store().RecordCount(), size_t{8});
    QVERIFY(p.form().LoadedFlag());
  }

  // Counts at the largest allowed with no entries: every list holds its million "??" entries, each
  // stored once as a run, and the load ends as usual.
  void ListsAtTheLargestCountWithoutEntries() {
    Program p;
    p.PutDatabase();
    p.PutIni(
        "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n"
        "[BRANDS]\r\nNumOfBrands=1000000\r\nBrand500000=All\r\n"
        "[TYPE1]\r\nNumOfTypes=1000000\r\n[TYPE2]\r\nNumOfTypes=1000000\r\n");
    p.StartAndLoad();
    QVERIFY(p.services.calls.empty());
    QVERIFY(p.form().LoadedFlag());
    for (const char* name : {"C_CardName", "C_Type1", "C_Type2"}) {
      QCOMPARE(p.Selector(name)->Count(), 1000000);
      QCOMPARE(p.Selector(name)->Entry(0), std::string("??"));
      QVERIFY(p.Selector(name)->StoredTexts() <= 2);
    }
    // "All" sorts after the 999,999 "??" entries and is selected there.
    QCOMPARE(p.Selector("C_CardName")->ItemIndex(), 999999);
    QCOMPARE(p.Selector("C_CardName")->Text(), std::string("All"));
    QCOMPARE(p.Selector("C_Type1")->ItemIndex(), -1);
    QCOMPARE(p.Selector("C_Country")->Count(), 251);
  }

  void ConfigurationWithoutListsLeavesSelectorsEmpty() {
    Program p;
    p.PutDatabase(QStringLiteral("bins_iso_5_0.csv"));
    p.PutIni("[OTHER]\r\nKey=1\r\n");  // no "BASE": the default database name
    p.StartAndLoad();
    for (const char* name : {"C_CardName", "C_Type1", "C_Type2"}) {
      QCOMPARE(p.Selector(name)->Count(), 0);
      QCOMPARE(p.Selector(name)->ItemIndex(), -1);
    }
    QCOMPARE(p.Selector("C_Country")->ItemIndex(), 0);
    QVERIFY(p.form().LoadedFlag());
    QVERIFY(!p.Button("B_Filter")->isEnabled());
  }

  void DatabaseNameMayNameAFolderOrAHiddenFile_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("on_disk");
    QTest::newRow("backslash") << "data\\inner.csv"
                               << "data/inner.csv";
    QTest::newRow("slash") << "data/inner.csv"
                           << "data/inner.csv";
    QTest::newRow("hidden") << ".hidden.csv"
                            << ".hidden.csv";
    // The name's bytes as a UTF-8 editor wrote them are the file name's bytes.
    QTest::newRow("UTF-8 name") << QString::fromUtf8("b\u00e4nk.csv")
                                << QString::fromUtf8("b\u00e4nk.csv");
  }
  void DatabaseNameMayNameAFolderOrAHiddenFile() {
    QFETCH(QString, configured);
    QFETCH(QString, on_disk);
    Program p;
    QVERIFY(QDir(p.Path(QString())).mkpath(QStringLiteral("data")));
    p.PutDatabase(on_disk);
    p.PutIni("[BASE]\r\nKorvessa=" + configured.toStdString() + "\r\n");
    p.StartAndLoad();
    QVERIFY(p.services.calls.empty());
    QCOMPARE(p.form().Store().RecordCount(), size_t{8});
    QVERIFY(p.form().LoadedFlag());
  }

  void MissingDatabaseShowsMessageThenExitsWithZero() {
    Program p;
    p.Start();
    p.Tick();
    QCOMPARE(p.services.calls.size(), size_t{2});
    QVERIFY(p.services.calls[0].kind == FakeServices::Kind::kMessage);
    QCOMPARE(p.services.calls[0].text,
             QStringLiteral("BIN database files must be in the same directory with Dravello.exe!"));
    QVERIFY(p.services.calls[1].kind == FakeServices::Kind::kExit);
    QCOMPARE(p.services.calls[1].code, 0);
    QVERIFY(!p.form().isVisible());
    QVERIFY(!p.form().WaitForm()->isVisible());
    QVERIFY(!p.form().LoadedFlag());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // "BASE" is already on disk; no list sections.
    QCOMPARE(NonEmptyLines(p.Ini()),
             (std::vector<std::string>{"[BASE]", "Korvessa=bins_iso_demo.csv"}));

    // The next start finds the configuration and, with the database now present, leaves the
    // brand and type selectors empty.
    p.services.calls.clear();
    p.PutDatabase();
    p.StartAndLoad();
    QVERIFY(p.services.calls.empty());
    QCOMPARE(p.Selector("C_CardName")->Count(), 0);
    QCOMPARE(p.Selector("C_Type1")->Count(), 0);
    QVERIFY(p.form().LoadedFlag());
  }

  void UnloadableDatabaseShowsErrorAndHidesWaitWindow_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");  // %1: the database's full name
    QTest::newRow("directory") << "directory"
                               << "Cannot open file \"%1\". Is a directory";
#if !defined(_WIN32)  // Windows has no named pipes in folders
    // A pipe would block the load with the window frozen: it is refused before it is opened.
    QTest::newRow("pipe") << "pipe"
                          << "Cannot open file \"%1\". Not a regular file";
#endif
    // The line and the file, so that the user can find the bad line.
    QTest::newRow("bad BIN") << "bad BIN"
                             << "Range check error in line 2 of \"%1\"";
  }
  void UnloadableDatabaseShowsErrorAndHidesWaitWindow() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    Program p;
    const QString database = p.Path(QStringLiteral("bins_iso_demo.csv"));
    if (kind == "directory") {
      QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("bins_iso_demo.csv")));
#if !defined(_WIN32)
    } else if (kind == "pipe") {
      QCOMPARE(::mkfifo(QFile::encodeName(database).constData(), 0600), 0);
#endif
    } else {
      p.PutDatabase(QStringLiteral("bins_iso_demo.csv"),
                    "400000;VISA;A;;;X;;;;;\r\n-12345;BAD;;;;;;;;;\r\n");
    }
    const bool unreadable = kind != "bad BIN";
    p.Start();
    int shows = 0;
    ShowWatcher watcher(p.form().WaitForm(), [&] { ++shows; });
    p.Tick();

    QCOMPARE(shows, 1);
    QCOMPARE(p.services.Errors().size(), size_t{1});
    QCOMPARE(p.services.Errors()[0], error.arg(database));
    QVERIFY(!p.form().WaitForm()->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!p.form().LoadedFlag());
    QCOMPARE(Entries(p.Selector("C_Country")), kAllOnly);
    QCOMPARE(Entries(p.Selector("C_CardName")), kAllOnly);
    QCOMPARE(p.Selector("C_CardName")->ItemIndex(), -1);
    QCOMPARE(NonEmptyLines(p.Ini()),
             (std::vector<std::string>{"[BASE]", "Korvessa=bins_iso_demo.csv"}));
    // After a bad line the first page shows the whole file all the same.
    if (!unreadable) QCOMPARE(p.MemoNamed("M_Bin")->Count(), size_t{2});

    // The program goes on: later ticks refresh the counters and never retry the load.
    p.Tick();
    QCOMPARE(p.form().TickCount(), int64_t{2});
    QCOMPARE(p.services.Errors().size(), size_t{1});
    QCOMPARE(p.Label("L_BulkFound")->text(), QStringLiteral("1"));
    // Picking a brand before a completed load changes no type selector.
    p.Pick("C_CardName", "All");
    QCOMPARE(Entries(p.Selector("C_Type1")), kAllOnly);
    QCOMPARE(p.Selector("C_Type1")->ItemIndex(), -1);
  }

  // The first page shows the loaded database's own lines; typing there changes only the page.
  void FirstPageShowsTheDatabaseLinesWithoutACopy() {
    Program p;
    p.PutDatabase();
    p.StartAndLoad();
    Memo& m_bin = *p.MemoNamed("M_Bin");
    const PlainDisplayList& lines = p.form().Database().Lines();
    QCOMPARE(m_bin.Count(), lines.Count());
    for (size_t i = 0; i < lines.Count(); ++i)
      QVERIFY(m_bin.Line(i).data() == lines.Line(i).data());
    const std::string file_before = lines.Text();

    m_bin.SetSelection(MemoSelection(TextPosition{2, 0}, TextPosition{2, 6}));
    QTest::keyClicks(m_bin.viewport(), "123456");
    m_bin.SetSelection(MemoSelection(TextPosition{3, 2}, TextPosition{3, 4}));
    QTest::keyClick(m_bin.viewport(), Qt::Key_Delete);
    QCOMPARE(std::string(m_bin.Line(2)).substr(0, 7), std::string("123456;"));
    QCOMPARE(std::string(m_bin.Line(3)).substr(0, 5), std::string("4100;"));
    QCOMPARE(lines.Text(), file_before);
  }

  // The wait window is painted before the load blocks: shown and not yet painted, it would stay
  // blank on a real display while the load runs.
  void WaitWindowIsPaintedBeforeTheLoadStarts() {
    Program p;
    p.Start();
    TWaitForm* wait = p.form().WaitForm();
    EventCounter paints(wait, QEvent::Paint);
    wait->ShowPaintedOver(p.form());
    QVERIFY(wait->isVisible());
    QVERIFY(wait->windowHandle() && wait->windowHandle()->isExposed());
    QVERIFY(paints.count >= 1);
    const QPoint offset = wait->frameGeometry().center() - p.form().frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, "not centred over the main window");
    wait->hide();
  }

  void UnwritableConfigurationStopsBeforeTheWaitWindow() {
    Program p;
    p.PutDatabase();
    QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("Dravello.ini")));
    p.Start();
    int shows = 0;
    ShowWatcher watcher(p.form().WaitForm(), [&] { ++shows; });
    p.Tick();
    QCOMPARE(shows, 0);
    QCOMPARE(p.services.Errors(),
             std::vector<QString>{QStringLiteral("Unable to write to ") + p.Path("Dravello.ini") +
                                  QStringLiteral(". Is a directory")});
    QCOMPARE(p.Selector("C_CardName")->currentText(), QStringLiteral("Any"));
    QCOMPARE(p.form().Store().RecordCount(), size_t{0});
    QVERIFY(!p.form().LoadedFlag());
  }

  void TimerSetsCountersAndFilterButton() {
    Program p;
    p.PutDatabase();
    p.Start();
    QCOMPARE(p.Label("L_Bin")->text(), QStringLiteral("000000"));
    QCOMPARE(p.Label("L_Filtr")->text(), QStringLiteral("00000000"));
    QCOMPARE(p.Label("L_BulkFound")->text(), QStringLiteral("0"));
    QCOMPARE(p.Label("L_BulkNotFound")->text(), QStringLiteral("0"));
    QVERIFY(p.Button("B_Filter")->isEnabled());
    for (const char* name : {"C_CardName", "C_Type1", "C_Type2", "C_Country"}) {
      QCOMPARE(p.Selector(name)->currentText(), QStringLiteral("Any"));
    }

    p.Tick();
    QCOMPARE(p.Label("L_Bin")->text(), QStringLiteral("10"));
    QCOMPARE(p.Label("L_Filtr")->text(), QStringLiteral("0"));
    QCOMPARE(p.Label("L_BulkFound")->text(), QStringLiteral("1"));
    QCOMPARE(p.Label("L_BulkNotFound")->text(), QStringLiteral("1"));
    QVERIFY(!p.Button("B_Filter")->isEnabled());

    // Each selector above its first entry enables the button at the next tick, not before;
    // no selection and the first entry do not.
    for (const char* name : {"C_Type1", "C_Type2", "C_CardName", "C_Country"}) {
      DropDownList* list = p.Selector(name);
      if (list->Count() < 2) list->Add("ZZ");  // sorts after "All"
      list->SetItemIndex(1);
      QVERIFY(!p.Button("B_Filter")->isEnabled());
      p.Tick();
      QVERIFY2(p.Button("B_Filter")->isEnabled(), name);
      list->SetItemIndex(-1);
      p.Tick();
      QVERIFY(!p.Button("B_Filter")->isEnabled());
      list->SetItemIndex(0);
      p.Tick();
      QVERIFY(!p.Button("B_Filter")->isEnabled());
    }

    // The counters count memo lines, typed ones too.
    p.MemoNamed("M_Bin")->Add("typed by the user");
    p.MemoNamed("M_Found")->Clear();
    p.Tick();
    QCOMPARE(p.Label("L_Bin")->text(), QStringLiteral("11"));
    QCOMPARE(p.Label("L_BulkFound")->text(), QStringLiteral("0"));
    QCOMPARE(p.form().TickCount(), int64_t{14});
    QCOMPARE(p.form().Store().RecordCount(), size_t{8});  // loaded once
  }

  // The load handles pending events at its five points: after the wait window is shown, after
  // the bounds are reset, after the records are freed, after the selectors are cleared, and
  // after the database is found. What the store holds at each tells them apart.
  void StartupLoadHandlesEventsAtFivePoints() {
    Program p;
    p.PutDatabase();
    p.StartAndLoad();
    QCOMPARE(p.form().Store().RecordCount(), size_t{8});
    const int32_t lowest = p.form().Store().LowestBin();
    const int32_t highest = p.form().Store().HighestBin();
    struct Seen {
      int32_t lowest, highest;
      size_t records;
      bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    SetPumpObserverForTesting([&] {
      const BinStore& store = p.form().Store();
      seen.push_back({store.LowestBin(), store.HighestBin(), store.RecordCount()});
    });
    p.form().StartupLoad();
    SetPumpObserverForTesting({});

    const std::vector<Seen> expected = {
        {lowest, highest, 8},                                // wait window shown
        {kLowestBinBeforeLoad, kHighestBinOfEmptyStore, 8},  // bounds reset
        {kLowestBinBeforeLoad, kHighestBinOfEmptyStore, 0},  // records freed
        {kLowestBinBeforeLoad, kHighestBinOfEmptyStore, 0},  // selectors cleared
        {kLowestBinBeforeLoad, kHighestBinOfEmptyStore, 0},  // database found
    };
    QVERIFY(seen == expected);
    QCOMPARE(p.form().Store().RecordCount(), size_t{8});
    QVERIFY(p.services.calls.empty());
  }

  void TimerTicksEvery400Milliseconds() {
    Program p;
    p.PutDatabase();
    p.Start();
    QCOMPARE(p.form().Timer1()->interval(), 400);
    p.form().Timer1()->start();
    QTRY_VERIFY_WITH_TIMEOUT(p.form().LoadedFlag(), 3000);
    QCOMPARE(p.Label("L_Bin")->text(), QStringLiteral("10"));
  }

  void CountrySelectorHoldsAllThenTheTableInOrder() {
    Program p;
    p.PutDatabase();
    p.StartAndLoad();
    const DropDownList* countries = p.Selector("C_Country");
    QCOMPARE(countries->Count(), 251);
    QCOMPARE(countries->Entry(0), std::string("All"));
    for (int i = 1; i <= 250; ++i) {
      QCOMPARE(countries->Entry(i),
               std::string(IsoCountries[static_cast<size_t>(i - 1)].CountryName));
    }
    QCOMPARE(countries->Entry(1), std::string("ALAND ISLANDS"));
    QCOMPARE(countries->Entry(2), std::string("AFGHANISTAN"));
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::StartupTest)
#include "startup_test.moc"
