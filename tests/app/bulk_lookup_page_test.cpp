// The Bulk Lookup page driven through the real window.
#include "app/pages/bulk_lookup_page.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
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

// Drags data over a memo and drops it, as the window system delivers them to the memo's
// viewport: whether the memo took the drag and the drop. (A refused drag would never drop; the
// drop is sent anyway, to see that it is refused too.)
bool DragAndDrop(Memo* memo, const QMimeData& data) {
  QWidget* target = memo->viewport();
  const QPoint at(20, 20);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

QList<QUrl> Files(Program& p, const QStringList& names) {
  QList<QUrl> urls;
  for (const QString& name : names)
    urls << QUrl::fromLocalFile(p.Path(name));
  return urls;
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

  // A file dropped on the input replaces its lines, split as the memo splits a loaded file.
  void DroppedFileReplacesTheInput() {
    Program p;
    StartLoaded(p);
    Memo* input = p.MemoNamed("M_Lookup");
    input->SetText("typed\r\n");
    const char bins[] = "400000\r\n510000\n12345\rabc\0ignored";  // CR LF, LF, CR, NUL
    p.Put("bins.txt", std::string(bins, sizeof bins - 1));
    QMimeData data;
    data.setUrls(Files(p, {"bins.txt"}));
    QVERIFY(DragAndDrop(input, data));
    QCOMPARE(Lines(*input), (std::vector<std::string>{"400000", "510000", "12345", "abc"}));
    p.Click("B_Lookup");
    QCOMPARE(Lines(*p.MemoNamed("M_Found")), (std::vector<std::string>{kLine400000, kLine510000}));
  }

  // Anything but one local regular file is refused: the drag is not taken and the input stays.
  void OtherDropsAreRefused_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("files");  // names in the program folder
    QTest::addColumn<QString>("url");        // or a URL
    QTest::addColumn<QString>("text");       // or plain text
    QTest::newRow("two files") << "M_Lookup" << QStringList{"bins.txt", "more.txt"} << ""
                               << "";
    QTest::newRow("a folder") << "M_Lookup" << QStringList{"folder"} << ""
                              << "";
    QTest::newRow("a missing file") << "M_Lookup" << QStringList{"gone.txt"} << ""
                                    << "";
    QTest::newRow("a web address")
        << "M_Lookup" << QStringList{} << "https://www.dravello.example/bins.txt"
        << "";
    QTest::newRow("text") << "M_Lookup" << QStringList{} << ""
                          << "400000";
    QTest::newRow("a file on the found list") << "M_Found" << QStringList{"bins.txt"} << ""
                                              << "";
  }
  void OtherDropsAreRefused() {
    QFETCH(QString, memo);
    QFETCH(QStringList, files);
    QFETCH(QString, url);
    QFETCH(QString, text);
    Program p;
    StartLoaded(p);
    p.Put("bins.txt", "400000\r\n");
    p.Put("more.txt", "510000\r\n");
    QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("folder")));
    Memo* target = p.MemoNamed(memo.toLatin1().constData());
    target->SetText("typed\r\n");
    QMimeData data;
    if (!files.isEmpty()) data.setUrls(Files(p, files));
    if (!url.isEmpty()) data.setUrls({QUrl(url)});
    if (!text.isEmpty()) data.setText(text);
    QVERIFY(!DragAndDrop(target, data));
    QCOMPARE(Lines(*target), std::vector<std::string>{"typed"});
    QVERIFY(p.services.Errors().empty());
  }

  // A file that cannot be read (as root every file opens, so a file of the kernel's whose reading
  // fails stands for it) shows the error and leaves the input as it was.
  void UnreadableDroppedFileKeepsTheInput() {
    Program p;
    StartLoaded(p);
    Memo* input = p.MemoNamed("M_Lookup");
    input->SetText("typed\r\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/proc/self/mem"))});
    QVERIFY(DragAndDrop(input, data));
    QCOMPARE(p.services.Errors().size(), size_t{1});
    QVERIFY2(
        p.services.Errors()[0].startsWith(QStringLiteral("Cannot open file \"/proc/self/mem\"")),
        qPrintable(p.services.Errors()[0]));
    QCOMPARE(Lines(*input), std::vector<std::string>{"typed"});
  }

  // The drop looks at the file again: one gone since the drag came in changes nothing.
  void FileGoneBeforeTheDropChangesNothing() {
    Program p;
    StartLoaded(p);
    Memo* input = p.MemoNamed("M_Lookup");
    input->SetText("typed\r\n");
    p.Put("bins.txt", "400000\r\n");
    QMimeData data;
    data.setUrls(Files(p, {"bins.txt"}));
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(QFile::remove(p.Path("bins.txt")));
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input->viewport(), &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(Lines(*input), std::vector<std::string>{"typed"});
    QVERIFY(p.services.Errors().empty());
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
