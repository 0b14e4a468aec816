// The Filter page driven through the real window: filter runs, type lists after a brand change,
// saving, and a second "Filter!" during a run.
#include "app/pages/filter_page.h"

#include <QDir>
#include <QtTest>
#include <chrono>
#include <thread>

#include "app_test_support.h"
#include "support/faults.h"

// Checks filtering, brand-dependent type lists and saving by driving a real window with fake
// dialog answers. Each test builds its own Program, so nothing carries over: StartLoaded writes
// the database and ini and loads them, then selectors are set, a button is clicked and the memo,
// file or recorded service calls are compared. A click returns when its run has ended, but the run
// pumps events on the way; two tests queue a zero timer to act inside such a pump. The enabled
// state of "Filter!" and the count label change only with the timer, so a Tick must come before
// either is relied on.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace dravello::testing {
namespace {

const char kIni[] =
    "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n"
    "[BRANDS]\r\nNumOfBrands=7\r\nBrand1=All\r\nBrand2=VISA\r\nBrand3=MAESTRO\r\n"
    "Brand4=MASTERCARD\r\nBrand5=switch\r\nBrand6=ALLX\r\nBrand7=??\r\n"
    "[TYPE1]\r\nNumOfTypes=4\r\nType1=All\r\nType2=CREDIT\r\nType3=DEBIT\r\nType4=PREPAID\r\n"
    "[TYPE2]\r\nNumOfTypes=3\r\nType1=All\r\nType2=GOLD\r\nType3=CLASSIC\r\n";

// Ascending BIN order matters here, because the vectors are compared element by element.
const std::vector<std::string> kEveryRecord = {kLine150000, kLine400000, kLine410000, kLine420000,
                                               kLine493600, kLine500100, kLine510000, kLine520000};

// A loaded program whose brand list has "??" before "All", so "Filter!" is enabled.
void StartLoaded(Program& p) {
  // Both files must be in place before the load, which reads them.
  p.PutDatabase();
  p.PutIni(kIni);
  p.StartAndLoad();
  // In a helper, QVERIFY leaves only the helper; the calling test is marked failed but runs on.
  QVERIFY(p.form().LoadedFlag());
}

// Selects text in a selector; the empty text selects nothing.
void Choose(Program& p, const char* selector, const std::string& text) {
  // Sets the index by program, which does not rebuild the type lists as Pick does. Tests can
  // therefore combine a brand with a type that none of its records has.
  DropDownList* list = p.Selector(selector);
  if (text.empty()) {
    list->SetItemIndex(-1);
  } else {
    const int i = list->Find(text);
    QVERIFY2(i >= 0, text.c_str());
    list->SetItemIndex(i);
  }
}

void RunFilterByClick(Program& p) {
  p.Tick();  // the timer decides whether "Filter!" can be pressed
  QVERIFY(p.Button("B_Filter")->isEnabled());
  p.Click("B_Filter");
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row.
class FilterPageTest : public QObject {
  Q_OBJECT

 private slots:
  void FilterListsMatchingRecordsInBinOrder_data() {
    QTest::addColumn<QString>("brand");
    QTest::addColumn<QString>("type1");
    QTest::addColumn<QString>("type2");
    QTest::addColumn<QString>("country");
    QTest::addColumn<std::vector<std::string>>("expected");
    QTest::newRow("all wildcards") << "All"
                                   << "All"
                                   << "All"
                                   << "All" << kEveryRecord;
    QTest::newRow("brand") << "VISA"
                           << "All"
                           << "All"
                           << "All"
                           << std::vector<std::string>{kLine400000, kLine410000, kLine420000};
    QTest::newRow("brand substring") << "MAESTRO"
                                     << "All"
                                     << "All"
                                     << "All" << std::vector<std::string>{kLine493600, kLine500100};
    QTest::newRow("brand in small letters") << "switch"
                                            << "All"
                                            << "All"
                                            << "All" << std::vector<std::string>{};
    // Only "All" itself is a wildcard. "ALLX" is looked up as a brand, although it begins with the
    // same letters when case is ignored.
    QTest::newRow("brand ALLX is no wildcard") << "ALLX"
                                               << "All"
                                               << "All"
                                               << "All" << std::vector<std::string>{};
    // Three records are from the United States, so the empty result comes from the brand alone.
    // Since an empty text is contained in any string, a bare substring test would have listed all
    // three.
    QTest::newRow("no brand selected") << ""
                                       << "All"
                                       << "All"
                                       << "UNITED STATES" << std::vector<std::string>{};
    QTest::newRow("country") << "All"
                             << "All"
                             << "All"
                             << "UNITED STATES"
                             << std::vector<std::string>{kLine150000, kLine410000, kLine420000};
    QTest::newRow("type 1") << "All"
                            << "CREDIT"
                            << "All"
                            << "All"
                            << std::vector<std::string>{kLine150000, kLine400000, kLine420000,
                                                        kLine510000};
    QTest::newRow("type 2") << "All"
                            << "All"
                            << "GOLD"
                            << "All" << std::vector<std::string>{kLine420000, kLine500100};
    // Unlike the wildcard "All", an unselected type asks for records whose type is empty, which
    // leaves only 410000.
    QTest::newRow("no types selected: empty types only")
        << "All"
        << ""
        << ""
        << "All" << std::vector<std::string>{kLine410000};
    // The conditions are combined with "and": VISA gives 400000, 410000 and 420000, CREDIT drops
    // 410000, GOLD drops 400000, and 420000 is also in the United States list.
    QTest::newRow("all four") << "VISA"
                              << "CREDIT"
                              << "GOLD"
                              << "UNITED STATES" << std::vector<std::string>{kLine420000};
    // Relies on Choose leaving the type lists alone: rebuilt for MASTERCARD, the first list would
    // no longer offer DEBIT and Choose would fail.
    QTest::newRow("nothing matches") << "MASTERCARD"
                                     << "DEBIT"
                                     << "All"
                                     << "All" << std::vector<std::string>{};
  }
  void FilterListsMatchingRecordsInBinOrder() {
    QFETCH(QString, brand);
    QFETCH(QString, type1);
    QFETCH(QString, type2);
    QFETCH(QString, country);
    QFETCH(std::vector<std::string>, expected);
    Program p;
    StartLoaded(p);
    Choose(p, "C_CardName", brand.toStdString());
    Choose(p, "C_Type1", type1.toStdString());
    Choose(p, "C_Type2", type2.toStdString());
    Choose(p, "C_Country", country.toStdString());
    RunFilterByClick(p);
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), expected);
    // A null override cursor shows that the run took back any busy cursor it had set.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The label is written on the timer, not by the run, so it is read only after a tick.
    p.Tick();
    QCOMPARE(p.Label("L_Filtr")->text(), QString::number(expected.size()));

    // A second run empties the memo first and gives the same lines.
    p.Click("B_Filter");
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), expected);
  }

  void BrandChangeRebuildsTypeListsAndSelectsAll() {
    Program p;
    StartLoaded(p);
    // Pick acts as the user does and raises the change event that rebuilds both type lists.
    p.Pick("C_CardName", "VISA");
    QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All", "CREDIT"}));
    // The ini names GOLD before CLASSIC; the rebuilt list is sorted.
    QCOMPARE(Entries(p.Selector("C_Type2")), (std::vector<std::string>{"All", "CLASSIC", "GOLD"}));
    QCOMPARE(p.Selector("C_Type1")->Text(), std::string("All"));
    QCOMPARE(p.Selector("C_Type2")->Text(), std::string("All"));

    // The type lists follow the brand exactly (no substring); "Filter!" right after the change
    // lists the brand's records, whatever their types.
    p.Pick("C_CardName", "MAESTRO");
    QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All", "DEBIT"}));
    QCOMPARE(Entries(p.Selector("C_Type2")), (std::vector<std::string>{"All", "GOLD"}));
    RunFilterByClick(p);
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), (std::vector<std::string>{kLine493600, kLine500100}));

    p.Pick("C_CardName", "All");
    QCOMPARE(Entries(p.Selector("C_Type1")),
             (std::vector<std::string>{"All", "CREDIT", "DEBIT", "PREPAID"}));
    // PLATINUM and STANDARD are not in the ini's second type list, so the rebuild must take them
    // from the loaded records.
    QCOMPARE(Entries(p.Selector("C_Type2")),
             (std::vector<std::string>{"All", "CLASSIC", "GOLD", "PLATINUM", "STANDARD"}));

    // A brand no record carries leaves "All" alone.
    p.Pick("C_CardName", "switch");
    QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All"}));
    QCOMPARE(p.Selector("C_Type1")->ItemIndex(), 0);
  }

  void BrandPickedDuringRebuildWins() {
    Program p;
    StartLoaded(p);
    // Nothing handles events until the VISA pick below starts its rebuild, so this pick runs
    // nested inside it. The inner rebuild finishes first, and the outer one must not then
    // overwrite its lists with VISA's.
    QTimer::singleShot(0, [&] { p.Pick("C_CardName", "MAESTRO"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the rebuild's first pump is due
    p.Pick("C_CardName", "VISA");
    QCOMPARE(p.Selector("C_CardName")->Text(), std::string("MAESTRO"));
    QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All", "DEBIT"}));
    QCOMPARE(Entries(p.Selector("C_Type2")), (std::vector<std::string>{"All", "GOLD"}));
    QCOMPARE(p.Selector("C_Type1")->Text(), std::string("All"));
  }

  void KeyboardChoiceOfBrandRebuildsTypeLists() {
    Program p;
    StartLoaded(p);
    DropDownList* brands = p.Selector("C_CardName");
    QCOMPARE(brands->Text(), std::string("All"));
    brands->setFocus();
    // The list order ignores case, so "ALLX" follows "All"; by byte value it would come before it.
    QTest::keyClick(brands, Qt::Key_Down);  // the entry after "All"
    QCOMPARE(brands->Text(), std::string("ALLX"));
    QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All"}));
    // Selecting by program raises no change event.
    brands->SelectText("VISA");
    // A change event for VISA would have added CREDIT here, so the unchanged list proves there was
    // none.
    QCOMPARE(Entries(p.Selector("C_Type1")), (std::vector<std::string>{"All"}));
  }

  void SecondFilterDuringRunStartsNothing() {
    Program p;
    StartLoaded(p);
    p.Tick();
    bool running_when_pressed = false;
    QTimer::singleShot(0, [&] {
      // Recorded so that the test cannot pass when the second press happens to miss the run.
      running_when_pressed = p.form().Filter()->FilterRunning();
      p.Click("B_Filter");
    });
    p.Click("B_Filter");
    QVERIFY(running_when_pressed);
    // A second run would have emptied the memo or added lines again; each record appears exactly
    // once.
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), kEveryRecord);
    QVERIFY(!p.form().Filter()->FilterRunning());
  }

  void SaveWritesEveryLineWithCrLf() {
    Program p;
    StartLoaded(p);
    RunFilterByClick(p);
    const QString out = p.Path("found.csv");
    // Any remainder of the old contents would show up in the comparison of the whole file below.
    p.Put("found.csv", "older and longer contents that must go away entirely\r\n");
    p.services.save_answer = out;
    p.Click("B_Save");

    QCOMPARE(p.services.requests.size(), size_t{1});
    const SaveFileRequest& request = p.services.requests[0];
    QCOMPARE(request.directory, p.form().ProgramDir());
    QCOMPARE(request.filter, QStringLiteral("*.csv"));
    QCOMPARE(request.default_suffix, QStringLiteral("csv"));
    QVERIFY(request.confirm_overwrite);
    std::string expected;
    for (const std::string& line : kEveryRecord)
      expected += line + "\r\n";
    QCOMPARE(ReadFile(out), expected);
    QVERIFY(p.services.Errors().empty());
  }

  void SaveWritesTheMemoAsEdited() {
    Program p;
    StartLoaded(p);
    // The text differs from any filter result and has no final line break, so the file shows that
    // saving takes the memo's lines and ends the last one too.
    p.MemoNamed("M_Filtr")->SetText("typed;line\r\nsecond");
    p.services.save_answer = p.Path("typed.csv");
    p.Click("B_Save");
    QCOMPARE(ReadFile(p.Path("typed.csv")), std::string("typed;line\r\nsecond\r\n"));
  }

  void SaveWithNothingListedSaysSo() {
    Program p;
    StartLoaded(p);
    Choose(p, "C_CardName", "switch");
    RunFilterByClick(p);  // finds nothing
    // With an answer ready, a dialog opened by mistake would leave a file behind, which the last
    // check would notice.
    p.services.save_answer = p.Path("never.csv");
    p.Click("B_Save");
    QCOMPARE(p.services.Messages(), std::vector<QString>{QStringLiteral("Nothing to save!")});
    QVERIFY(p.services.requests.empty());
    QVERIFY(!QFileInfo::exists(p.Path("never.csv")));
  }

  void CancelledSaveWritesNothing() {
    Program p;
    StartLoaded(p);
    RunFilterByClick(p);
    // An answer without a value stands for the user cancelling the dialog.
    p.services.save_answer.reset();
    p.Click("B_Save");
    QCOMPARE(p.services.requests.size(), size_t{1});
    // The two files are the database and the ini that StartLoaded wrote.
    QCOMPARE(QDir(p.Path(QString())).entryList(QDir::Files).size(), qsizetype{2});
    QVERIFY(p.services.calls.size() == 1);
  }

  // A full disk: the error box names the file and the system's reason, and the old file is
  // exactly as it was (not emptied, not cut).
  void SaveOnAFullDiskKeepsTheOldFile() {
    Program p;
    StartLoaded(p);
    RunFilterByClick(p);
    const std::string old_content = "old.csv as it was\r\n";
    p.Put("old.csv", old_content);
    p.services.save_answer = p.Path("old.csv");
    {
      // The fault lasts only for this block, so the checks below run without it.
      FullDiskAt full(64);
      p.Click("B_Save");
    }
    QCOMPARE(p.services.Errors(), std::vector<QString>{"Cannot create file \"" + p.Path("old.csv") +
                                                       "\". File too large"});
    QCOMPARE(ReadFile(p.Path("old.csv")), old_content);
    // Database, ini and old.csv make three. Hidden files are counted as well, so a leftover
    // temporary file with a dot name would also fail the test.
    QCOMPARE(QDir(p.Path(QString())).entryList(QDir::Files | QDir::Hidden).size(), qsizetype{3});
  }

  void FailedSaveShowsFileAndReasonAndKeepsLines_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("missing folder") << "no such folder/out.csv";
    QTest::newRow("a folder") << "folder";
  }
  void FailedSaveShowsFileAndReasonAndKeepsLines() {
    QFETCH(QString, target);
    Program p;
    StartLoaded(p);
    // Makes the second row's target an existing directory, while the first row's parent folder
    // stays missing.
    QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("folder")));
    RunFilterByClick(p);
    p.services.save_answer = p.Path(target);
    p.Click("B_Save");
    QCOMPARE(p.services.Errors().size(), size_t{1});
    const QString error = p.services.Errors()[0];
    QVERIFY2(error.contains(p.Path(target)), qPrintable(error));
    // The fixed wording around the path, as in the full-disk message, takes 23 characters, so
    // exceeding 24 needs a reason of at least two characters.
    QVERIFY2(error.size() > p.Path(target).size() + 24, qPrintable(error));  // with a reason
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), kEveryRecord);
  }
};

}  // namespace dravello::testing

// Supplies main with the QApplication that real widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(dravello::testing::FilterPageTest)
#include "filter_page_test.moc"
