// The program with an eight-digit table beside its database.
#include <QDir>
#include <QLabel>
#include <QtTest>
#include <algorithm>

#include "app_test_support.h"

namespace dravello::testing {
namespace {

// 400000 has a record and keys; 430000 has keys only.
const char kTable[] =
    "40000012;VISA;EIGHT BANK A;DEBIT;GOLD;DENMARK;DK;DNK;208;;\r\n"
    "40000099;VISA;EIGHT BANK B;CREDIT;;SWEDEN;SE;SWE;752;;\r\n"
    "43000001;EIGHTCARD;EIGHT BANK C;DEBIT;;NORWAY;NO;NOR;578;;\r\n";

const char kTableFile[] = "bins_iso_demo.8.csv";
// The database's line of 400000, as M_Bin shows it.
const std::string kLine400000Source =
    "400000;VISA;BANK A;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;";

// Each slot builds its own Program, so neither files nor collected messages carry over from one
// slot to the next. The counter label is checked only after a Tick.
class EightDigitAppTest : public QObject {
  Q_OBJECT

 private slots:
  void StartupLoadsTheTableAndShowsItsCounter() {
    Program p;
    p.PutDatabase();
    p.Put(QString::fromLatin1(kTableFile), kTable);
    p.StartAndLoad();
    QVERIFY(p.services.Errors().empty());
    QVERIFY(p.services.Messages().empty());
    p.Tick();
    // isVisibleTo asks whether the label would show if the form did, so the check does not depend
    // on the window being on screen.
    QVERIFY(p.Label("L_Bin8")->isVisibleTo(&p.form()));
    QCOMPARE(p.Label("L_Bin8")->text(), QStringLiteral("3"));
    QCOMPARE(p.Label("Label11")->text(), QStringLiteral("8-digit BINs:"));

    // The first eight digits decide first: 40000012 and 40000099 have table rows. 40000050 has
    // none, so the six-digit record 400000 answers. 43000001 is found by its row alone, while
    // 43000002 has neither row nor record and goes to M_NotFound.
    p.MemoNamed("M_Lookup")
        ->SetText(
            "4000001234567890\r\n4000009912345678\r\n4000005012345678\r\n4300000111\r\n"
            "4300000211\r\n");
    p.Click("B_Lookup");
    // Found lines keep the order of the input. The last one is expected with VISA, although its
    // table row says EIGHTCARD.
    QCOMPARE(Lines(*p.MemoNamed("M_Found")),
             (std::vector<std::string>{"40000012;VISA;EIGHT BANK A;DEBIT;GOLD;DENMARK;DK;DNK;208;;",
                                       "40000099;VISA;EIGHT BANK B;CREDIT;;SWEDEN;SE;SWE;752;;",
                                       kLine400000,
                                       "43000001;VISA;EIGHT BANK C;DEBIT;;NORWAY;NO;NOR;578;;"}));
    QCOMPARE(Lines(*p.MemoNamed("M_NotFound")), std::vector<std::string>{"4300000211"});
  }

  void WithoutTableTheCounterStaysHidden() {
    Program p;
    p.PutDatabase();
    p.StartAndLoad();
    p.Tick();
    QVERIFY(!p.Label("L_Bin8")->isVisibleTo(&p.form()));
    QVERIFY(!p.Label("Label11")->isVisibleTo(&p.form()));
  }

  // A bad table: the six-digit database stays loaded, the message names the table and its line.
  void BadTableLeavesTheDatabaseLoaded() {
    struct Case {
      std::string table;
      QString message;
    };
    // The row at fault is the third, so the good first row and the "BIN" line pass without a
    // message and both count as lines.
    const std::vector<Case> cases = {
        {"40000012;VISA;A\r\nBIN\r\n00000007;VISA;B\r\n",
         QStringLiteral("Range check error in line 3 of \"%1\"")},
    };
    for (const Case& c : cases) {
      Program p;
      p.PutDatabase();
      p.Put(QString::fromLatin1(kTableFile), c.table);
      p.StartAndLoad();
      QVERIFY(p.services.Errors().empty());
      // QCOMPARE leaves the slot on a mismatch, so the [0] below is never reached with an empty
      // list.
      QCOMPARE(p.services.Messages().size(), size_t{1});
      QCOMPARE(p.services.Messages()[0], c.message.arg(p.Path(QString::fromLatin1(kTableFile))));
      QVERIFY(p.form().LoadedFlag());
      QCOMPARE(Lines(*p.MemoNamed("M_Bin"))[2], kLine400000Source);
      p.Tick();
      QVERIFY(!p.Label("L_Bin8")->isVisibleTo(&p.form()));
      // 40000012 stands in the table before the bad row, yet the six-digit line is expected: a
      // table that fails is dropped whole, not kept up to the error.
      p.MemoNamed("M_Lookup")->SetText("4000001234567890\r\n");
      p.Click("B_Lookup");
      QCOMPARE(Lines(*p.MemoNamed("M_Found")), std::vector<std::string>{kLine400000});
    }
  }

  // Open Database... brings the table beside the file along, and a bad one is named.
  void OpenBringsTheTableAlong() {
    Program p;
    p.PutDatabase();
    p.StartAndLoad();
    // The program started without a table, so the count of 3 below can only come from other.8.csv.
    p.Put(QStringLiteral("other.csv"), kFixtureDatabase);
    p.Put(QStringLiteral("other.8.csv"), kTable);
    p.services.open_answers = {p.Path(QStringLiteral("other.csv"))};
    p.Click("B_Open");
    QVERIFY(p.services.Errors().empty());
    QVERIFY(p.services.Messages().empty());
    p.Tick();
    QCOMPARE(p.Label("L_Bin8")->text(), QStringLiteral("3"));
    QVERIFY(p.Label("L_Bin8")->isVisibleTo(&p.form()));
    // Its texts are in the selectors.
    const std::vector<std::string> brands = Entries(p.Selector("C_CardName"));
    QVERIFY(std::find(brands.begin(), brands.end(), "EIGHTCARD") != brands.end());

    // The same program goes on with a good table loaded, so the hidden counter below also shows
    // that the earlier table does not outlive a failed one.
    p.Put(QStringLiteral("bad.csv"), kFixtureDatabase);
    p.Put(QStringLiteral("bad.8.csv"), "00000001;X\r\n");
    p.services.open_answers = {p.Path(QStringLiteral("bad.csv"))};
    p.Click("B_Open");
    QVERIFY(p.services.Errors().empty());
    QCOMPARE(p.services.Messages().size(), size_t{1});
    QCOMPARE(p.services.Messages()[0], QStringLiteral("Range check error in line 1 of \"%1\"")
                                           .arg(p.Path(QStringLiteral("bad.8.csv"))));
    p.Tick();
    QVERIFY(!p.Label("L_Bin8")->isVisibleTo(&p.form()));
    QCOMPARE(Lines(*p.MemoNamed("M_Bin"))[2], kLine400000Source);
  }

  // Import BIN List... writes the table beside the database, names both files and opens both.
  void ImportBringsTheTableAlong() {
    Program p;
    p.PutDatabase();
    p.StartAndLoad();
    // 457108 becomes the one database record. 45710800 gives one table key and the range 45710802
    // to 45710803 gives two, hence the counter of 3.
    p.Put(QStringLiteral("ranges.csv"),
          "iin_start,iin_end,number_length,number_luhn,scheme,brand,type,prepaid,country,"
          "bank_name,bank_logo,bank_url,bank_phone,bank_city\n"
          "457108,,,,visa,,debit,,DK,Handelsbanken,,,,\n"
          "45710800,,16,,visa,,debit,,DK,Flemlose Sparekasse,,,,\n"
          "45710802,45710803,16,,visa,,debit,,DK,Nordea,,,,\n");
    p.services.open_answers = {p.Path(QStringLiteral("ranges.csv"))};
    const QString database = p.Path(QStringLiteral("ranges-bins.csv"));
    p.services.save_answer = database;
    p.Click("B_Import");
    QVERIFY(p.services.Errors().empty());
    QCOMPARE(p.services.Messages().size(), size_t{1});
    const QString table = p.Path(QStringLiteral("ranges-bins.8.csv"));
    // Only the start is compared, because the message goes on with the counts, one of which is
    // checked next.
    QVERIFY(p.services.Messages()[0].startsWith(
        QStringLiteral("Database \"%1\" and its eight-digit table \"%2\" written.")
            .arg(QDir::toNativeSeparators(database), QDir::toNativeSeparators(table))));
    QVERIFY(p.services.Messages()[0].contains(QStringLiteral("records written: 1")));
    p.Tick();
    QCOMPARE(p.Label("L_Bin8")->text(), QStringLiteral("3"));
    // 45710803 is the end of the Nordea range, so this checks that the last number of a range is
    // included and that its row wins over the record of 457108.
    p.MemoNamed("M_Lookup")->SetText("4571080312345678\r\n");
    p.Click("B_Lookup");
    QCOMPARE(Lines(*p.MemoNamed("M_Found")),
             std::vector<std::string>{"45710803;VISA;NORDEA;DEBIT;;DENMARK;DK;DNK;208;;"});
  }
};

}  // namespace
}  // namespace dravello::testing

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(dravello::testing::EightDigitAppTest)
#include "eight_digit_app_test.moc"
