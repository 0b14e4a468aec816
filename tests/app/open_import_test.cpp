// Another database from inside the program: "Open Database..." and "Import BIN List..." on the
// BIN Database page, their keys and menu items, and that a failure changes nothing.
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>

#include "app/controls/file_name.h"
#include "app/pages/bin_database_page.h"
#include "app/wait_form.h"
#include "app_test_support.h"
#include "support/faults.h"

namespace dravello::testing {
namespace {

// Drives the running form through its open and import buttons while p.services stands in for the
// file dialogs: a test queues the answers, clicks, then reads back the recorded requests, messages
// and errors. Tests of success compare the memos, selectors, store and configuration with the new
// data; tests of failure or cancelling compare a Snapshot taken before the click with one taken
// after it. Files must be written before StartAndLoad or the click that reads them, and answers
// must be set before the click, because the dialogs are answered while it runs.
const char kIni[] =
    "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n"
    "[BRANDS]\r\nNumOfBrands=3\r\nBrand1=All\r\nBrand2=VISA\r\nBrand3=??\r\n"
    "[TYPE1]\r\nNumOfTypes=1\r\nType1=All\r\n[TYPE2]\r\nNumOfTypes=1\r\nType1=All\r\n";

// The database opened in place of the fixture: other brands, types and countries.
const char kOtherDatabase[] =
    "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;X;Y\r\n"
    "600000;DISCOVER;BANK Z;CREDIT;STANDARD;CANADA;CA;CAN;124;;\r\n"
    "610000;AMEX;BANK Y;CHARGE;;CANADA;CA;CAN;124;;\r\n";

// A public list in the bin-list layout, and the record line the importer makes of it.
const char kBinList[] =
    "BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName\n"
    "455555,Visa,Debit,Classic,Bank Q,,,CA,CAN,Canada\n";

// Cuts at either CR or LF, so CRLF yields an empty piece between the two, which is dropped. For
// "a\r\nb": end is 1 and "a" is kept, then start and end are both 2 and nothing is, then "b" runs
// to the end of the text. Blank lines vanish as well, so a comparison through this function cannot
// notice them.
std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Matches the whole line, so "NumOfTypes=2" is not satisfied by "NumOfTypes=21". It does not look
// at sections: a key that occurs in several of them is found wherever it stands.
bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What a failed open or import must leave as it was.
struct Snapshot {
  std::vector<std::string> bin_lines;
  // A count alone; the contents of the store are covered only indirectly, by the lines and
  // selector entries held beside it.
  size_t records = 0;
  std::vector<std::vector<std::string>> selectors;
  // Kept beside the entries, since a selector that was refilled with the same list but lost its
  // choice would otherwise compare equal. The order follows the names in Of, as in selectors.
  std::vector<int> selected;
  std::vector<std::string> filter_lines;
  std::vector<std::string> found_lines;
  std::string ini;

  // Reads through the form and the configuration file at the moment of the call and copies
  // everything, so a later change in the program cannot alter an earlier Snapshot. M_Lookup and
  // M_NotFound are not part of it.
  static Snapshot Of(Program& p) {
    Snapshot s;
    s.bin_lines = Lines(*p.MemoNamed("M_Bin"));
    s.records = p.form().Store().RecordCount();
    for (const char* name : {"C_CardName", "C_Type1", "C_Type2", "C_Country"}) {
      s.selectors.push_back(Entries(p.Selector(name)));
      s.selected.push_back(p.Selector(name)->ItemIndex());
    }
    s.filter_lines = Lines(*p.MemoNamed("M_Filtr"));
    s.found_lines = Lines(*p.MemoNamed("M_Found"));
    s.ini = p.Ini();
    return s;
  }
  // Compares member by member, so a field added to the struct joins the comparison by itself, but
  // it tells nothing until Of fills it.
  bool operator==(const Snapshot&) const = default;
};

// A loaded program with something on every page: filter results, lookup results.
void StartWithResults(Program& p) {
  // Database and configuration have to be on disk before StartAndLoad reads them.
  p.PutDatabase();
  p.PutIni(kIni);
  p.StartAndLoad();
  QVERIFY(p.form().LoadedFlag());
  // One BIN the fixture has and one it lacks, so the lookup leaves exactly one line in M_Found, as
  // checked below. A test that expects an empty M_Found afterwards therefore proves that it was
  // cleared.
  p.MemoNamed("M_Lookup")->SetText("400000\r\n999999\r\n");
  p.Click("B_Lookup");
  // Set by hand instead of running a filter: the tests only need M_Filtr to hold something that an
  // open must clear and a failure must keep.
  p.MemoNamed("M_Filtr")->SetText("found before\r\n");
  QCOMPARE(p.MemoNamed("M_Found")->Count(), size_t{1});
  // Forgets the calls made so far, so that the counts in the tests cover only what their own
  // clicks cause.
  p.services.calls.clear();
}

// The full picture after kOtherDatabase was opened from the state StartWithResults leaves. The
// korvessa argument is the text expected after "Korvessa=" in the configuration: the bare name for
// a file in the data folder, the absolute path for one elsewhere.
void ExpectTheOtherDatabase(Program& p, const std::string& korvessa) {
  QCOMPARE(Lines(*p.MemoNamed("M_Bin")),
           NonEmptyLines(kOtherDatabase));  // the file's lines as read
  // M_Bin shows three lines but the store holds two records: the heading is shown and not counted
  // as a record. 600000 comes from the new file, 400000 was in the old one, so the pair of lookups
  // below shows a replacement and not a merge.
  QCOMPARE(p.form().Store().RecordCount(), size_t{2});
  QVERIFY(p.form().Store().RecordAt(600000) != nullptr);
  QVERIFY(p.form().Store().RecordAt(400000) == nullptr);
  // The results of the old database are gone; the lookup input stays.
  QCOMPARE(p.MemoNamed("M_Filtr")->Count(), size_t{0});
  QCOMPARE(p.MemoNamed("M_Found")->Count(), size_t{0});
  QCOMPARE(p.MemoNamed("M_NotFound")->Count(), size_t{0});
  QCOMPARE(p.MemoNamed("M_Lookup")->Text(), std::string("400000\r\n999999\r\n"));
  // The selectors hold the new data's lists, "All" selected; the countries as at start-up.
  QCOMPARE(Entries(p.Selector("C_CardName")),
           (std::vector<std::string>{"All", "AMEX", "DISCOVER"}));
  // The lists are sorted and not in file order: the file has CREDIT before CHARGE. The empty TYPE2
  // of the second record adds no entry to C_Type2.
  QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All", "CHARGE", "CREDIT"}));
  QCOMPARE(Entries(p.Selector("C_Type2")), (std::vector<std::string>{"All", "STANDARD"}));
  // The country list does not shrink to the data: every record here is from Canada, yet all 251
  // entries, "All" included, are there.
  QCOMPARE(p.Selector("C_Country")->Count(), 251);
  QCOMPARE(p.Selector("C_Country")->Entry(0), std::string("All"));
  for (const char* name : {"C_CardName", "C_Type1", "C_Type2", "C_Country"})
    QCOMPARE(p.Selector(name)->Text(), std::string("All"));
  // The configuration names the new database and holds its lists.
  const std::vector<std::string> ini = NonEmptyLines(p.Ini());
  // Both type sections use the same keys, and Holds ignores sections, so the expected counts
  // differ on purpose: 3 is "All", CHARGE and CREDIT, while 2 is "All" and STANDARD.
  for (const std::string& line :
       {"Korvessa=" + korvessa, std::string("NumOfBrands=3"), std::string("Brand2=AMEX"),
        std::string("Brand3=DISCOVER"), std::string("NumOfTypes=3"), std::string("Type3=CREDIT"),
        std::string("NumOfTypes=2"), std::string("Type2=STANDARD")}) {
    QVERIFY2(Holds(ini, line), line.c_str());
  }
  // The wait window and the hourglass must both be gone again; an override cursor left behind
  // would stay over the whole application.
  QVERIFY(p.form().LoadedFlag());
  QVERIFY(!p.form().WaitForm()->isVisible());
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Notes, whenever the wait window is shown, whether the hourglass is up.
class WaitWindowWatcher : public QObject {
 public:
  // As an event filter it sees the window's events before the window does. It must be installed
  // before the click under test, since shows that came earlier are not counted.
  explicit WaitWindowWatcher(QWidget* wait_window) { wait_window->installEventFilter(this); }
  int shows = 0;
  int shows_with_hourglass = 0;

 protected:
  // Returns false for each event, so the window still receives it and appears as usual.
  // overrideCursor() is null when no override is set, hence the check before its shape is read.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      ++shows;
      const QCursor* cursor = QApplication::overrideCursor();
      if (cursor != nullptr && cursor->shape() == Qt::WaitCursor) ++shows_with_hourglass;
    }
    return false;
  }
};

// The placeholder makes a lost focus appear as a readable difference in the compared list instead
// of a null pointer access.
QString FocusName() {
  const QWidget* w = QApplication::focusWidget();
  return w ? w->objectName() : QStringLiteral("<none>");
}

}  // namespace

class OpenImportTest : public QObject {
  Q_OBJECT

 private slots:
  void OpenReplacesTheDatabaseEverywhere() {
    Program p;
    StartWithResults(p);
    p.Put(QStringLiteral("other.csv"), kOtherDatabase);
    p.services.open_answers = {p.Path(QStringLiteral("other.csv"))};
    WaitWindowWatcher watcher(p.form().WaitForm());
    p.Click("B_Open");
    QVERIFY(p.services.Errors().empty());
    QCOMPARE(watcher.shows, 1);  // the load behind the wait window and the hourglass
    QCOMPARE(watcher.shows_with_hourglass, 1);
    QCOMPARE(p.services.open_requests.size(), size_t{1});
    QCOMPARE(p.services.open_requests[0].directory, p.form().ProgramDir());
    QCOMPARE(p.services.open_requests[0].filter,
             QStringLiteral("BIN databases (*.csv *.txt);;All files (*)"));
    ExpectTheOtherDatabase(p, "other.csv");  // in the data folder: its name alone
    // The counters follow at the next tick.
    p.Tick();
    // The label counts the lines of M_Bin, heading included, so it reads 3 although the store has
    // two records.
    QCOMPARE(p.Label("L_Bin")->text(), QStringLiteral("3"));
    QCOMPARE(p.Label("L_Filtr")->text(), QStringLiteral("0"));
  }

  // A file outside the data folder is named by its absolute path, which the next start loads as
  // it is.
  void OpenOutsideTheDataFolderKeepsTheAbsolutePath() {
    Program p;
    StartWithResults(p);
    // A folder of its own, outside the program's data folder, removed with its contents when the
    // test ends.
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("other.csv"));
    WriteFile(other, kOtherDatabase);
    p.services.open_answers = {other};
    p.Click("B_Open");
    QVERIFY(p.services.Errors().empty());
    ExpectTheOtherDatabase(p, QFile::encodeName(other).toStdString());

    // The second start gets the name from the configuration file alone, which shows that the path
    // written there can be read back and loaded.
    p.StartAndLoad();
    QVERIFY(p.services.Errors().empty());
    QVERIFY(p.services.Messages().empty());
    QCOMPARE(Lines(*p.MemoNamed("M_Bin")), NonEmptyLines(kOtherDatabase));
    QCOMPARE(Entries(p.Selector("C_CardName")),
             (std::vector<std::string>{"All", "AMEX", "DISCOVER"}));
  }

  // A name with letters outside the system's single-byte code page (Windows' ANSI code page)
  // opens, is kept, and loads again at the next start.
  void OpenTakesANameOfAnyLetters() {
    const QString name = QString::fromUtf8("\xce\xa9mega \xd0\xb1\xd0\xb0\xd0\xb7\xd0\xb0.csv");
    Program p;
    StartWithResults(p);
    p.Put(name, kOtherDatabase);
    p.services.open_answers = {p.Path(name)};
    p.Click("B_Open");
    QVERIFY(p.services.Errors().empty());
    ExpectTheOtherDatabase(p, FileSystemName(name));

    p.StartAndLoad();
    QVERIFY(p.services.Errors().empty());
    QVERIFY(p.services.Messages().empty());
    QCOMPARE(Lines(*p.MemoNamed("M_Bin")), NonEmptyLines(kOtherDatabase));
  }

  // A name with blanks at its ends is kept in quotes, so the next start finds the file.
  void OpenKeepsANameWithBlanksForTheNextStart() {
#if defined(_WIN32)  // Windows drops a blank at the end of a file name: only the first is kept
    const QString name = QStringLiteral(" other.csv");
#else
    const QString name = QStringLiteral(" other.csv ");
#endif
    Program p;
    StartWithResults(p);
    p.Put(name, kOtherDatabase);
    p.services.open_answers = {p.Path(name)};
    p.Click("B_Open");
    QVERIFY(p.services.Errors().empty());
    QVERIFY(Holds(NonEmptyLines(p.Ini()), "Korvessa=\"" + name.toStdString() + "\""));
    p.StartAndLoad();
    QVERIFY(p.services.Errors().empty());
    QVERIFY(p.services.Messages().empty());
    QCOMPARE(Lines(*p.MemoNamed("M_Bin")), NonEmptyLines(kOtherDatabase));
  }

  void CancelledOpenChangesNothing() {
    Program p;
    StartWithResults(p);
    const Snapshot before = Snapshot::Of(p);
    p.Click("B_Open");
    // Without this count the test would also pass if the click never reached the dialog.
    QCOMPARE(p.services.open_requests.size(), size_t{1});
    QVERIFY(Snapshot::Of(p) == before);
    QVERIFY(p.services.Errors().empty());
  }

  void FailedOpenKeepsEverything_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");  // %1: the file's full name
    QTest::newRow("missing") << "missing"
                             << "Cannot open file \"%1\". No such file or directory";
    QTest::newRow("directory") << "directory"
                               << "Cannot open file \"%1\". Is a directory";
    QTest::newRow("bad BIN") << "bad BIN"
                             << "Range check error in line 2 of \"%1\"";
#if !defined(_WIN32)  // Windows keeps no permission bits, has no named pipes in folders and
                      // allows no line break in a file name
    QTest::newRow("unreadable") << "unreadable"
                                << "Cannot open file \"%1\". Permission denied";
    QTest::newRow("pipe") << "pipe"
                          << "Cannot open file \"%1\". Not a regular file";
    QTest::newRow("line break in the name") << "line break"
                                            << "";
#endif
  }
  void FailedOpenKeepsEverything() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
#if !defined(_WIN32)
    if (kind == "unreadable" && geteuid() == 0) QSKIP("root reads every file");
#endif
    Program p;
    StartWithResults(p);
    QString bad = p.Path(QStringLiteral("bad.csv"));
    if (kind == "directory") {
      QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("bad.csv")));
    } else if (kind == "bad BIN") {
      p.Put(QStringLiteral("bad.csv"), "600000;VISA;A;;;X;;;;;\r\n$FFFFFF;BAD;;;;;;;;;\r\n");
#if !defined(_WIN32)
    } else if (kind == "unreadable") {
      p.Put(QStringLiteral("bad.csv"), kOtherDatabase);
      QCOMPARE(::chmod(QFile::encodeName(bad).constData(), 0), 0);
    } else if (kind == "pipe") {
      QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (kind == "line break") {
      // The name could not be kept in the configuration file as it is.
      bad = p.Path(QStringLiteral("bad\n[BASE].csv"));
      WriteFile(bad, kOtherDatabase);
#endif
    }
    const Snapshot before = Snapshot::Of(p);
    p.services.open_answers = {bad};
    p.Click("B_Open");

    QCOMPARE(p.services.Errors().size(), size_t{1});
    if (!error.isEmpty()) {
      QCOMPARE(p.services.Errors()[0], error.arg(bad));
    } else {
      QVERIFY(p.services.Errors()[0].contains(QStringLiteral("Dravello.ini")));
    }
    QVERIFY(Snapshot::Of(p) == before);
    QVERIFY(!p.form().WaitForm()->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The program goes on with the old database.
    p.Pick("C_CardName", "VISA");
    QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All", "CREDIT"}));
  }

  // The database loaded, but the configuration file cannot take the new name and lists: the
  // message says that the database is open but will not open at the next start, and why; the
  // file stays as it was, and the opened data is shown all the same, so the next start loads the
  // old database with its lists.
  void UnwritableConfigurationKeepsItsBytes_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << "full disk"
                               << "File too large";
    QTest::newRow("read-only file") << "read-only file"
                                    << "Permission denied";
  }
  void UnwritableConfigurationKeepsItsBytes() {
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    Program p;
    StartWithResults(p);
    p.Put(QStringLiteral("other.csv"), kOtherDatabase);
    const std::string ini = p.Ini();
    const QString ini_path = p.Path(QStringLiteral("Dravello.ini"));
    p.services.open_answers = {p.Path(QStringLiteral("other.csv"))};
    if (fault == "read-only file") {
      const QFile::Permissions writable = QFile::permissions(ini_path);
      QVERIFY(
          QFile::setPermissions(ini_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
      p.Click("B_Open");
      QVERIFY(QFile::setPermissions(ini_path, writable));
    } else {
      FullDiskAt full(16);
      p.Click("B_Open");
    }
    QCOMPARE(p.services.Errors().size(), size_t{1});
    const QString expected = QStringLiteral(
                                 "The database \"%1\" is open, but it will not open at the next "
                                 "start: Dravello.ini could not be changed to name it. Unable to "
                                 "write to %2. %3")
                                 .arg(p.Path(QStringLiteral("other.csv")), ini_path, reason);
    QCOMPARE(p.services.Errors()[0], expected);
    QCOMPARE(p.Ini(), ini);
    QCOMPARE(QDir(p.Path(QString())).entryList(QDir::Files | QDir::Hidden).size(), 3);
    QCOMPARE(p.form().Store().RecordCount(), size_t{2});
    QCOMPARE(Entries(p.Selector("C_CardName")),
             (std::vector<std::string>{"All", "AMEX", "DISCOVER"}));
  }

  // The open comes while a lookup runs (its pumps let the user click): the lookup stops as Esc
  // stops it, and the new database takes over.
  void OpenStopsALookupGoingOn() {
    Program p;
    StartWithResults(p);
    p.Put(QStringLiteral("other.csv"), kOtherDatabase);
    p.services.open_answers = {p.Path(QStringLiteral("other.csv"))};
    std::string input;
    // Enough lines to keep the lookup busy, so that it is still running when its first pump
    // delivers the click on B_Open.
    for (int i = 0; i < 2000; ++i)
      input += "400000\r\n";
    p.MemoNamed("M_Lookup")->SetText(input);
    bool opened = false;
    // A zero timer fires only when events are next processed, which here happens inside the
    // lookup. The click on B_Open is therefore nested in the one on B_Lookup, and both are
    // finished when p.Click returns.
    QTimer::singleShot(0, [&] {
      p.Button("B_Open")->click();
      opened = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the lookup's first pump is due
    p.Click("B_Lookup");
    // Proves that the timer fired before the lookup's click returned; otherwise the checks below
    // would say nothing about an interrupted run.
    QVERIFY(opened);
    QVERIFY(p.services.Errors().empty());
    // 400000 was in the old database, so any line the lookup had already found, or added after the
    // open, would show up here.
    QCOMPARE(p.MemoNamed("M_Found")->Count(), size_t{0});
    QCOMPARE(p.MemoNamed("M_NotFound")->Count(), size_t{0});
    QCOMPARE(p.form().Store().RecordCount(), size_t{2});
    QCOMPARE(p.MemoNamed("M_Lookup")->Count(), size_t{2000});
  }

  void ImportTurnsAListIntoTheOpenDatabase() {
    Program p;
    StartWithResults(p);
    QTemporaryDir lists;
    const QString list = lists.filePath(QStringLiteral("ranges.csv"));
    WriteFile(list, kBinList);
    const QString database = p.Path(QStringLiteral("ranges-bins.csv"));
    p.services.open_answers = {list};
    p.services.save_answer = database;
    WaitWindowWatcher watcher(p.form().WaitForm());
    p.Click("B_Import");
    QCOMPARE(watcher.shows, 2);  // the import, then the open
    QCOMPARE(watcher.shows_with_hourglass, 2);

    QVERIFY2(p.services.Errors().empty(),
             p.services.Errors().empty() ? "" : qPrintable(p.services.Errors()[0]));
    QCOMPARE(p.services.open_requests.size(), size_t{1});
    QCOMPARE(p.services.open_requests[0].directory, p.form().ProgramDir());
    QCOMPARE(p.services.requests.size(), size_t{1});
    const SaveFileRequest& save = p.services.requests[0];
    QCOMPARE(save.directory, p.form().ProgramDir());
    // The proposed name is the list's own name with "-bins" before the suffix: ranges.csv gives
    // ranges-bins.csv.
    QCOMPARE(save.file_name, QStringLiteral("ranges-bins.csv"));
    QCOMPARE(save.default_suffix, QStringLiteral("csv"));
    QVERIFY(save.confirm_overwrite);
    // The importer's summary, then the new database open.
    QCOMPARE(p.services.Messages().size(), size_t{1});
    QVERIFY(p.services.Messages()[0].contains(QStringLiteral("rows read: 1")));
    QVERIFY(p.services.Messages()[0].contains(QStringLiteral("records written: 1")));
    const std::vector<std::string> lines = Lines(*p.MemoNamed("M_Bin"));
    QCOMPARE(lines.size(), size_t{1});
    // The importer reorders the columns and turns the values to upper case:
    // "Visa,Debit,Classic,Bank Q" becomes "VISA;BANK Q;DEBIT;CLASSIC". The 124 is not in the list
    // and is added. The single line also shows that the imported database has no heading.
    QVERIFY(lines[0].starts_with("455555;VISA;BANK Q;DEBIT;CLASSIC;CANADA;CA;CAN;124"));
    QCOMPARE(NonEmptyLines(ReadFile(database)), lines);
    QVERIFY(p.form().Store().RecordAt(455555) != nullptr);
    QCOMPARE(Entries(p.Selector("C_CardName")), (std::vector<std::string>{"All", "VISA"}));
    QVERIFY(Holds(NonEmptyLines(p.Ini()), "Korvessa=ranges-bins.csv"));
    QCOMPARE(p.MemoNamed("M_Found")->Count(), size_t{0});
  }

  void CancelledImportChangesNothing_data() {
    QTest::addColumn<bool>("list_chosen");
    QTest::newRow("list dialog") << false;
    QTest::newRow("save dialog") << true;
  }
  void CancelledImportChangesNothing() {
    QFETCH(bool, list_chosen);
    Program p;
    StartWithResults(p);
    p.Put(QStringLiteral("list.csv"), kBinList);
    // The save dialog gets no answer in either row, so it is the one cancelled when a list was
    // chosen; otherwise the first dialog is cancelled and the second must not appear.
    if (list_chosen) p.services.open_answers = {p.Path(QStringLiteral("list.csv"))};
    const Snapshot before = Snapshot::Of(p);
    p.Click("B_Import");
    QCOMPARE(p.services.requests.size(), list_chosen ? size_t{1} : size_t{0});
    QVERIFY(Snapshot::Of(p) == before);
    QVERIFY(p.services.calls.size() == (list_chosen ? 2u : 1u));  // the dialogs alone
  }

  void FailedImportKeepsEverything_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");  // %1: the list's full name, %2: the database's
    QTest::newRow("bad heading") << "bad heading"
                                 << "Cannot import \"%1\". ";
    QTest::newRow("missing list") << "missing list"
                                  << "Cannot open file \"%1\". No such file or directory";
    // The import words this differently from an open, which reports "Is a directory" for the same
    // mistake.
    QTest::newRow("list is a directory") << "directory"
                                         << "Cannot open file \"%1\". Not a regular file";
    QTest::newRow("full disk") << "full disk"
                               << "Cannot write to file \"%2\". File too large";
  }
  void FailedImportKeepsEverything() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    Program p;
    StartWithResults(p);
    const QString list = p.Path(QStringLiteral("list.csv"));
    const QString database = p.Path(QStringLiteral("list-bins.csv"));
    if (kind == "bad heading") {
      p.Put(QStringLiteral("list.csv"), "hello,world\n455555,x\n");
    } else if (kind == "directory") {
      QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("list.csv")));
    } else if (kind == "full disk") {
      // Makes 51 records of at least 50 bytes each, over 2500 in all, so the output passes the
      // limit of 512 set below. The single record of kBinList would fit within it.
      std::string rows(kBinList);
      for (int i = 0; i < 50; ++i)
        rows += std::to_string(456000 + i) + ",Visa,Debit,Classic,Bank Q,,,CA,CAN,Canada\n";
      p.Put(QStringLiteral("list.csv"), rows);
    }
    p.Put(QStringLiteral("list-bins.csv"), "the old database\r\n");  // replaced only when complete
    const Snapshot before = Snapshot::Of(p);
    p.services.open_answers = {list};
    p.services.save_answer = database;
    {
      // Held by pointer so that only the "full disk" row sets a limit; leaving the scope lifts it
      // before the files are checked.
      std::unique_ptr<FullDiskAt> full;
      if (kind == "full disk") full = std::make_unique<FullDiskAt>(512);
      p.Click("B_Import");
    }

    QCOMPARE(p.services.Errors().size(), size_t{1});
    // Plain replacement instead of arg(), which fills the lowest-numbered marker present: in the
    // "full disk" row, with only %2, the first arg() would put the list's name where the
    // database's belongs.
    const QString expected =
        QString(error).replace(QStringLiteral("%1"), list).replace(QStringLiteral("%2"), database);
    QVERIFY2(p.services.Errors()[0].startsWith(expected), qPrintable(p.services.Errors()[0]));
    QVERIFY(p.services.Messages().empty());
    QVERIFY(Snapshot::Of(p) == before);
    QCOMPARE(ReadFile(database), std::string("the old database\r\n"));
    // Four files are the configuration, the fixture, list.csv and list-bins.csv. In the other two
    // rows list.csv is absent or a directory, which QDir::Files leaves out, so three remain.
    QCOMPARE(QDir(p.Path(QString())).entryList(QDir::Files | QDir::Hidden).size(),
             kind == "full disk" || kind == "bad heading" ? 4 : 3);  // no file left behind
    QVERIFY(!p.form().WaitForm()->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // Ctrl+O and Ctrl+I press the buttons from anywhere on the page, not while a run goes on.
  void KeysPressTheButtons_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("filter");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << "BIN databases (*.csv *.txt);;All files (*)";
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << "BIN lists (*.csv *.txt);;All files (*)";
  }
  void KeysPressTheButtons() {
    QFETCH(int, key);
    QFETCH(QString, filter);
    Program p;
    StartWithResults(p);
    p.form().activateWindow();
    // Focus follows the active window; without waiting for it, focusWidget() could be null when
    // the key is sent.
    QVERIFY(QTest::qWaitForWindowActive(&p.form()));
    for (const char* focus : {"M_Bin", "B_Open", "B_Import"}) {
      p.Find<QWidget>(focus)->setFocus();
      QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), Qt::ControlModifier);
    }
    // One request for each of the three focus positions. The dialogs are cancelled for want of an
    // answer, so the database stays the same between presses.
    QCOMPARE(p.services.open_requests.size(), size_t{3});
    for (const OpenFileRequest& request : p.services.open_requests)
      QCOMPARE(request.filter, filter);
    // While a lookup runs, the key does nothing.
    p.services.open_requests.clear();
    bool pressed = false;
    // Runs inside the lookup and goes back to the first page with the focus in M_Bin, a place
    // where the key worked above. Only the running lookup can then be what holds it back.
    QTimer::singleShot(0, [&] {
      p.Find<QTabWidget>("PageControl1")->setCurrentIndex(0);
      p.MemoNamed("M_Bin")->setFocus();
      QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), Qt::ControlModifier);
      pressed = true;
    });
    p.Find<QTabWidget>("PageControl1")->setCurrentIndex(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the lookup's first pump is due
    p.Click("B_Lookup");
    // Confirms the key was really sent during the run; an empty request list would prove nothing
    // without it.
    QVERIFY(pressed);
    QVERIFY(p.services.open_requests.empty());
  }

  // The buttons stand on the counter row, in the Tab order after the page tabs and before M_Bin,
  // read by their captions; M_Bin's context menu offers the same two.
  void ButtonsSitOnTheCounterRowInTheTabOrder() {
    Program p;
    StartWithResults(p);
    p.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.form()));
    QPushButton* open = p.Button("B_Open");
    QPushButton* import = p.Button("B_Import");
    QCOMPARE(open->text(), QStringLiteral("Open Database..."));
    QCOMPARE(import->text(), QStringLiteral("Import BIN List..."));
    QCOMPARE(open->accessibleName(), open->text());
    QCOMPARE(import->accessibleName(), import->text());
    const QRect counter = p.Label("L_Bin")->geometry();
    const QRect memo = p.MemoNamed("M_Bin")->geometry();
    for (QPushButton* b : {open, import}) {
      // The two vertical ranges must overlap, which puts button and counter on one row without
      // requiring equal heights.
      QVERIFY(b->geometry().top() < counter.bottom() && b->geometry().bottom() > counter.top());
      QVERIFY(b->geometry().bottom() < memo.top());
      QVERIFY(b->x() > counter.right());
      // The caption has to fit with at least 6 pixels to spare, measured in the button's own font,
      // so it is not cut off.
      QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 6);
    }
    QVERIFY(open->geometry().right() < import->x());
    QCOMPARE(import->geometry().right(), memo.right());

    p.MemoNamed("M_Bin")->setFocus();
    QStringList order{FocusName()};
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << FocusName();
    }
    // Four presses lead back to M_Bin, so this is the complete Tab cycle of the page and no other
    // control takes the focus in between.
    QCOMPARE(order, (QStringList{"M_Bin", "qt_tabwidget_tabbar", "B_Open", "B_Import", "M_Bin"}));

    std::unique_ptr<QMenu> menu(p.MemoNamed("M_Bin")->CreateStandardContextMenu());
    const QList<QAction*> actions = menu->actions();
    QVERIFY(actions.size() >= 3);
    QVERIFY(actions[actions.size() - 3]->isSeparator());
    // Menu texts may carry a shortcut after a tab character; only the part before it is compared
    // with the button's caption. Counting from the end leaves the standard entries above the
    // separator free to vary.
    QCOMPARE(actions[actions.size() - 2]->text().section(QLatin1Char('\t'), 0, 0), open->text());
    QCOMPARE(actions[actions.size() - 1]->text().section(QLatin1Char('\t'), 0, 0), import->text());
    actions[actions.size() - 2]->trigger();
    actions[actions.size() - 1]->trigger();
    // Both menu entries reached a dialog, and the filters below tell which one came first, so
    // swapped actions would be noticed.
    QCOMPARE(p.services.open_requests.size(), size_t{2});
    QCOMPARE(p.services.open_requests[0].filter,
             QStringLiteral("BIN databases (*.csv *.txt);;All files (*)"));
    QCOMPARE(p.services.open_requests[1].filter,
             QStringLiteral("BIN lists (*.csv *.txt);;All files (*)"));
  }
};

}  // namespace dravello::testing

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(dravello::testing::OpenImportTest)
#include "open_import_test.moc"
