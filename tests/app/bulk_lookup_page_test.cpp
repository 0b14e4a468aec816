// The Bulk Lookup page driven through the real window.
#include "app/pages/bulk_lookup_page.h"

#include <QtTest>
#include <chrono>
#include <thread>

#include "app_test_support.h"

namespace dravello::testing {
namespace {

const char kInput[] =
    "4000001234567890\r\n"  // a card number: its first six digits
    "   4936001111\r\n"     // blanks before it
    "\r\n"                  // blank: skipped
    "   \r\n"               // blanks only: skipped
    "4000 0012 3456\r\n"    // a blank within the first six: not found, kept as typed
    "  12345\r\n"           // five digits: below 200000
    "$61A80\r\n"            // hexadecimal 400000
    "$F4240\r\n"            // hexadecimal 1000000: above the range
    "150000\r\n"            // loaded, but below 200000
    "+400000\r\n"           // a sign leaves too few digits
    "-400000\r\n"           // negative
    "510000\r\n"            // found ...
    "510000\r\n"            // ... twice
    "999999xyz\r\n"         // no record there
    "x61a80\r\n"            // "X" hexadecimal, small letters
    "\t520000\t\r\n"        // control characters trimmed
    "abcdef\r\n";           // no number: kept as typed, small letters and all

const std::vector<std::string> kFound = {kLine400000, kLine493600, kLine400000, kLine510000,
                                         kLine510000, kLine400000, kLine520000};
const std::vector<std::string> kNotFound = {"4000 0012 3456", "  12345", "$F4240",    "150000",
                                            "+400000",        "-400000", "999999xyz", "abcdef"};

void StartLoaded(Program& p) {
  p.PutDatabase();
  p.StartAndLoad();
  QVERIFY(p.form().LoadedFlag());
}

// Lets the next lookup's first pump come at once.
void LetPumpBeDue() {
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

}  // namespace

class BulkLookupPageTest : public QObject {
  Q_OBJECT

 private slots:
  void PagesStartWithOneEmptyLine() {
    Program p;
    p.Start();
    for (const char* name : {"M_Lookup", "M_Found", "M_NotFound"}) {
      QCOMPARE(Lines(*p.MemoNamed(name)), std::vector<std::string>{""});
    }
  }

  void LookupSplitsInputIntoFoundAndNotFound() {
    Program p;
    StartLoaded(p);
    p.MemoNamed("M_Lookup")->SetText(kInput);
    p.Click("B_Lookup");
    QCOMPARE(Lines(*p.MemoNamed("M_Found")), kFound);
    QCOMPARE(Lines(*p.MemoNamed("M_NotFound")), kNotFound);
    QCOMPARE(p.MemoNamed("M_Lookup")->Text(), std::string(kInput));  // input unchanged
    p.Tick();
    QCOMPARE(p.Label("L_BulkFound")->text(), QStringLiteral("7"));
    QCOMPARE(p.Label("L_BulkNotFound")->text(), QStringLiteral("8"));

    // A second lookup empties the outputs first.
    p.MemoNamed("M_Lookup")->SetText("420000\r\n");
    p.Click("B_Lookup");
    QCOMPARE(Lines(*p.MemoNamed("M_Found")), std::vector<std::string>{kLine420000});
    QCOMPARE(p.MemoNamed("M_NotFound")->Count(), size_t{0});
  }

  void BlankInputLeavesBothOutputsEmpty() {
    Program p;
    StartLoaded(p);
    p.MemoNamed("M_Lookup")->SetText("\r\n  \r\n\t\r\n");
    p.Click("B_Lookup");
    QCOMPARE(p.MemoNamed("M_Found")->Count(), size_t{0});
    QCOMPARE(p.MemoNamed("M_NotFound")->Count(), size_t{0});
  }

  void BeforeTheLoadNothingIsFound() {
    Program p;
    p.PutDatabase();
    p.Start();
    p.MemoNamed("M_Lookup")->SetText("400000\r\n\r\n510000x\r\n");
    p.Click("B_Lookup");
    QCOMPARE(p.MemoNamed("M_Found")->Count(), size_t{0});
    QCOMPARE(Lines(*p.MemoNamed("M_NotFound")), (std::vector<std::string>{"400000", "510000x"}));
  }

  void ClearAllEmptiesTheThreeMemosAndCounters() {
    Program p;
    StartLoaded(p);
    p.MemoNamed("M_Lookup")->SetText(kInput);
    p.Click("B_Lookup");
    p.Click("B_ClearAll");
    for (const char* name : {"M_Lookup", "M_Found", "M_NotFound"}) {
      QCOMPARE(p.MemoNamed(name)->Count(), size_t{0});
    }
    p.Tick();
    QCOMPARE(p.Label("L_BulkFound")->text(), QStringLiteral("0"));
    QCOMPARE(p.Label("L_BulkNotFound")->text(), QStringLiteral("0"));
  }

  void SecondLookupDuringLookupStartsNothing() {
    Program p;
    StartLoaded(p);
    p.MemoNamed("M_Lookup")->SetText(kInput);
    bool running_when_pressed = false;
    QTimer::singleShot(0, [&] {
      running_when_pressed = p.form().BulkLookup()->LookupRunning();
      p.Click("B_Lookup");
    });
    LetPumpBeDue();
    p.Click("B_Lookup");
    QVERIFY(running_when_pressed);
    QCOMPARE(Lines(*p.MemoNamed("M_Found")), kFound);
    QCOMPARE(Lines(*p.MemoNamed("M_NotFound")), kNotFound);
  }

  void ClearAllDuringLookupStopsIt() {
    Program p;
    StartLoaded(p);
    p.MemoNamed("M_Lookup")->SetText(kInput);
    bool running_when_pressed = false;
    QTimer::singleShot(0, [&] {
      running_when_pressed = p.form().BulkLookup()->LookupRunning();
      p.Click("B_ClearAll");
      // New input pasted at once must not be taken up by the stopped lookup.
      p.MemoNamed("M_Lookup")->SetText(kInput);
    });
    LetPumpBeDue();
    p.Click("B_Lookup");
    QVERIFY(running_when_pressed);
    QVERIFY(!p.form().BulkLookup()->LookupRunning());
    QCOMPARE(p.MemoNamed("M_Found")->Count(), size_t{0});
    QCOMPARE(p.MemoNamed("M_NotFound")->Count(), size_t{0});
    // The next "Lookup!" runs in full.
    p.Click("B_Lookup");
    QCOMPARE(Lines(*p.MemoNamed("M_Found")), kFound);
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::BulkLookupPageTest)
#include "bulk_lookup_page_test.moc"
