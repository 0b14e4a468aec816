// "Enrich CSV File..." on the Bulk Lookup page's input list: its menu entry and shortcut, the two
// dialogs, the file written with the loaded database, the summary box and the errors.
#include "app/pages/csv_enrich_file.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QtTest>
#include <memory>

#include "app_test_support.h"

namespace dravello::testing {
namespace {

// The database file goes in before the start, so that the load has something to find; the flag
// check then stops a test's later failures from being blamed on enriching.
void StartLoaded(Program& p) {
  p.PutDatabase();
  p.StartAndLoad();
  QVERIFY(p.form().LoadedFlag());
}

// The entry of the memo's context menu named text, or nullptr.
QAction* MenuEntry(QMenu* menu, const QString& text) {
  // The whole text must match, dots included, and only the menu's own entries are looked at, not
  // those of a submenu.
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

// Each row tries one case: a quoted comma, a quoted card number with blanks, a number the database
// lacks with doubled quotes beside it, and a row one field short of the heading.
const char kCsv[] =
    "id,Card_Number,merchant\r\n"
    "1,400000******1234,\"Shop, Inc\"\r\n"
    "2,\"1500 00XX XXXX 0000\",plain\r\n"  // below 200000: found here, unlike a lookup
    "3,999999,\"say \"\"hi\"\"\"\r\n"
    "4,510000\r\n";

// Eleven columns are added, and a row not found gets eleven empty ones. The number is reduced to
// its first six digits, so "1500 00XX" gives 150000. Quotes stay only where a field needs them:
// row 2 loses its own, row 1 keeps them for its comma. Row 4 is not padded, so its 510000 follows
// directly after its two fields.
const char kEnriched[] =
    "id,Card_Number,merchant,bin,brand,bank,type1,type2,country,country_a2,country_a3,"
    "country_numeric,bank_phone,bank_url\r\n"
    "1,400000******1234,\"Shop, Inc\",400000,VISA,BANK A,CREDIT,CLASSIC,UNITED KINGDOM,GB,GBR,"
    "826,,\r\n"
    "2,1500 00XX XXXX 0000,plain,150000,UNKNOWN BRAND,BANK F,CREDIT,,UNITED STATES,US,USA,840,,"
    "\r\n"
    "3,999999,\"say \"\"hi\"\"\",,,,,,,,,,,\r\n"
    "4,510000,510000,MASTERCARD,BANK D,CREDIT,PLATINUM,FRANCE,FR,FRA,250,,\r\n";

// Rows 1, 2 and 4 are found and row 3 is not, which makes the 4 read. The last count overlaps
// these: row 4 is both found and short.
const QString kSummary =
    QStringLiteral("Rows read: 4, found: 3, not found: 1, rows with another field count: 1");

}  // namespace

// Each test builds its own program, sets the answers its services give in place of the dialogs,
// triggers the entry and then checks the recorded requests, the boxes and the files on disk.
class CsvEnrichFileTest : public QObject {
  Q_OBJECT

 private slots:
  void TheInputListsMenuOffersItWithItsShortcut() {
    Program p;
    StartLoaded(p);
    // The caller owns the menu, and the entry is used only while the menu lives.
    std::unique_ptr<QMenu> menu(p.MemoNamed("M_Lookup")->CreateStandardContextMenu());
    QAction* entry = MenuEntry(menu.get(), QStringLiteral("Enrich CSV File..."));
    QVERIFY(entry != nullptr);
    QVERIFY(entry->isEnabled());
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    // The results' lists do not offer it.
    for (const char* name : {"M_Found", "M_NotFound"}) {
      std::unique_ptr<QMenu> other(p.MemoNamed(name)->CreateStandardContextMenu());
      QVERIFY(MenuEntry(other.get(), QStringLiteral("Enrich CSV File...")) == nullptr);
    }
  }

  void DialogsThenTheFileThenTheSummary() {
    Program p;
    StartLoaded(p);
    p.Put("cards.csv", kCsv);
    // Both answers must be set before the trigger, since the dialogs are asked while it runs.
    p.services.open_answers = {p.Path("cards.csv")};
    p.services.save_answer = p.Path("cards-enriched.csv");
    std::unique_ptr<QMenu> menu(p.MemoNamed("M_Lookup")->CreateStandardContextMenu());
    MenuEntry(menu.get(), QStringLiteral("Enrich CSV File..."))->trigger();

    QCOMPARE(p.services.open_requests.size(), size_t{1});
    QVERIFY(p.services.open_requests[0].filter.contains(QStringLiteral("*.csv")));
    QCOMPARE(p.services.requests.size(), size_t{1});
    const SaveFileRequest& save = p.services.requests[0];
    // Comparing as QDir ignores differences in spelling, such as a slash at the end.
    QCOMPARE(QDir(save.directory), QDir(p.Path(QString())));
    QCOMPARE(save.file_name, QStringLiteral("cards-enriched.csv"));
    QVERIFY(save.confirm_overwrite);
    QCOMPARE(ReadFile(p.Path("cards-enriched.csv")), std::string(kEnriched));
    QCOMPARE(p.services.Errors(), std::vector<QString>{});
    QCOMPARE(p.services.Messages().size(), size_t{1});
    QVERIFY2(p.services.Messages()[0].contains(kSummary), qPrintable(p.services.Messages()[0]));
    QVERIFY(p.services.Messages()[0].contains(QStringLiteral("cards-enriched.csv")));
  }

  void TheShortcutRunsItOnThePage() {
    Program p;
    StartLoaded(p);
    // The key press needs the list's page in front, the window active and the focus in the list,
    // in that order: a widget on a hidden page cannot take the focus.
    p.Find<QTabWidget>("PageControl1")->setCurrentIndex(2);
    p.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.form()));
    p.MemoNamed("M_Lookup")->setFocus();
    p.Put("in.csv", kCsv);
    p.services.open_answers = {p.Path("in.csv")};
    p.services.save_answer = p.Path("out.csv");
    QTest::keyClick(p.MemoNamed("M_Lookup"), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(ReadFile(p.Path("out.csv")), std::string(kEnriched));
    QCOMPARE(p.services.requests.at(0).file_name, QStringLiteral("in-enriched.csv"));
  }

  void EnrichedNames_data() {
    // Only the part after the last dot is replaced, so "may.2026.txt" keeps "may.2026", and the
    // offered name ends in .csv whatever the input's ending was.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("offered");
    QTest::newRow("csv") << "/d/cards.csv"
                         << "/d/cards-enriched.csv";
    QTest::newRow("two dots") << "/d/may.2026.txt"
                              << "/d/may.2026-enriched.csv";
    QTest::newRow("none") << "/d/export"
                          << "/d/export-enriched.csv";
  }
  void EnrichedNames() {
    QFETCH(QString, input);
    QFETCH(QString, offered);
    QCOMPARE(EnrichedFileName(input), offered);
  }

  void CancelledDialogsDoNothing() {
    Program p;
    StartLoaded(p);
    p.Put("cards.csv", kCsv);
    std::unique_ptr<QMenu> menu(p.MemoNamed("M_Lookup")->CreateStandardContextMenu());
    MenuEntry(menu.get(), QStringLiteral("Enrich CSV File..."))->trigger();  // open cancelled
    QCOMPARE(p.services.requests.size(), size_t{0});
    p.services.open_answers = {p.Path("cards.csv")};  // the save cancelled
    MenuEntry(menu.get(), QStringLiteral("Enrich CSV File..."))->trigger();
    QCOMPARE(p.services.requests.size(), size_t{1});
    QVERIFY(!QFile::exists(p.Path("cards-enriched.csv")));
    // One open dialog from the first try, then an open and a save dialog from the second.
    QCOMPARE(p.services.calls.size(), size_t{3});  // the dialogs, no box
  }

  // A bad CSV, a missing input, an unwritable output: the default error box names the file and
  // the problem, and the file to write stays as it was.
  void ErrorsGoToTheErrorBoxAndLeaveTheFile_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("unterminated quote")
        << "bad.csv" << QByteArray("card\r\n400000\r\n\"4000\r\n") << "out.csv"
        << "A quote that is never closed opens in line 3";
    // The length is given because a plain C string would end at the NUL byte.
    QTest::newRow("NUL byte") << "bad.csv" << QByteArray("card\r\n4\0x\r\n", 10) << "out.csv"
                              << "A NUL byte in line 2";
    QTest::newRow("invalid UTF-8 in the card column")
        << "bad.csv" << QByteArray("card\r\n4000\xFF\r\n") << "out.csv"
        << "Invalid UTF-8 in the card column in line 2";
    QTest::newRow("no card column") << "bad.csv" << QByteArray("a,b\r\n1,2\r\n") << "out.csv"
                                    << "the headings are \"a\", \"b\"";
    QTest::newRow("missing input") << "absent.csv" << QByteArray() << "out.csv"
                                   << "absent.csv";
    // The input is good here, so the error can only come from the output, whose folder is not
    // made.
    QTest::newRow("output in a missing folder")
        << "bad.csv" << QByteArray(kCsv) << "no/such/out.csv"
        << "Cannot create file";
  }
  void ErrorsGoToTheErrorBoxAndLeaveTheFile() {
    QFETCH(QString, input);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, output);
    QFETCH(QString, error);
    Program p;
    StartLoaded(p);
    if (input != QStringLiteral("absent.csv")) p.Put(input, bytes.toStdString());
    // The file exists beforehand with known text, so that a write begun before the error would
    // show.
    p.Put("out.csv", "kept\r\n");
    p.services.open_answers = {p.Path(input)};
    p.services.save_answer = p.Path(output);
    std::unique_ptr<QMenu> menu(p.MemoNamed("M_Lookup")->CreateStandardContextMenu());
    MenuEntry(menu.get(), QStringLiteral("Enrich CSV File..."))->trigger();
    QCOMPARE(p.services.Errors().size(), size_t{1});
    QVERIFY2(p.services.Errors()[0].contains(error), qPrintable(p.services.Errors()[0]));
    QCOMPARE(p.services.Messages().size(), size_t{0});
    QCOMPARE(ReadFile(p.Path("out.csv")), std::string("kept\r\n"));
    // Hidden files are listed too, and the one name containing "out" must be out.csv itself.
    QCOMPARE(QDir(p.Path(QString())).entryList(QDir::Files | QDir::Hidden).filter("out").size(),
             qsizetype{1});  // no temporary file left
  }
};

}  // namespace dravello::testing

// The tests open real widgets, so the main function made here has to set up a QApplication.
QTEST_MAIN(dravello::testing::CsvEnrichFileTest)
#include "csv_enrich_file_test.moc"
