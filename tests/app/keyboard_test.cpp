// The program by keyboard: the Tab order of each page, the page keys and where the focus lands,
// the Filter and Lookup keys and Esc, the links, and the look of a disabled "Filter!".
#include <QAbstractItemView>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>
#include <chrono>
#include <thread>

#include "app/controls/hyperlink_label.h"
#include "app/pages/bulk_lookup_page.h"
#include "app/pages/filter_page.h"
#include "app_test_support.h"

namespace dravello::testing {
namespace {

// A brand list with "??" before "All", so that "Filter!" is enabled once the timer has ticked.
const char kIni[] =
    "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n"
    "[BRANDS]\r\nNumOfBrands=3\r\nBrand1=All\r\nBrand2=VISA\r\nBrand3=??\r\n"
    "[TYPE1]\r\nNumOfTypes=1\r\nType1=All\r\n[TYPE2]\r\nNumOfTypes=1\r\nType1=All\r\n";

const std::vector<std::string> kEveryRecord = {kLine150000, kLine400000, kLine410000, kLine420000,
                                               kLine493600, kLine500100, kLine510000, kLine520000};

// A loaded program in the active window, its timer ticked once more ("Filter!" enabled).
void StartActive(Program& p, bool with_ini = true) {
  p.PutDatabase();
  if (with_ini) p.PutIni(kIni);
  p.StartAndLoad();
  QVERIFY(p.form().LoadedFlag());
  p.Tick();
  p.form().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&p.form()));
}

QString FocusName() {
  const QWidget* w = QApplication::focusWidget();
  return w ? w->objectName() : QStringLiteral("<none>");
}

// A key pressed where the focus is, as the user presses it.
void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* w = QApplication::focusWidget();
  QVERIFY2(w, "no focus");
  QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
}

QTabWidget* Pages(Program& p) {
  return p.Find<QTabWidget>("PageControl1");
}

// Lets the next throttled pump of a run come at once.
void LetPumpBeDue() {
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

bool HasRed(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
    }
  }
  return false;
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  // Each page opens on its first control; Tab goes through its controls in reading order and on
  // to the page tabs, Shift+Tab back the same way.
  void TabGoesInReadingOrder_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    const QString tabs = QStringLiteral("qt_tabwidget_tabbar");
    QTest::newRow("BIN Database") << 0 << QStringList{"M_Bin", tabs, "B_Open", "B_Import"};
    QTest::newRow("Filter") << 1 << QStringList{"C_CardName", "C_Type1", "C_Type2", "C_Country",
                                                "B_Filter",   "B_Save",  "M_Filtr", tabs};
    QTest::newRow("Bulk Lookup") << 2 << QStringList{"M_Lookup",   "B_Lookup",   "M_Found",
                                                     "B_ClearAll", "M_NotFound", tabs};
    QTest::newRow("About") << 3 << QStringList{"HyperLabel1", "HyperLabel2", tabs};
  }
  void TabGoesInReadingOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    Program p;
    StartActive(p);
    if (page == 0) Pages(p)->setCurrentIndex(1);  // the window starts on page 0: open it anew
    Pages(p)->setCurrentIndex(page);
    QStringList forward{FocusName()};
    for (qsizetype i = 0; i < order.size(); ++i) {
      Press(Qt::Key_Tab);
      forward << FocusName();
    }
    QCOMPARE(forward, order + QStringList{order.front()});
    QStringList backward{FocusName()};
    for (qsizetype i = 0; i < order.size(); ++i) {
      Press(Qt::Key_Backtab, Qt::ShiftModifier);
      backward << FocusName();
    }
    QStringList reversed(order.rbegin(), order.rend());
    reversed.prepend(order.front());
    QCOMPARE(backward, reversed);
  }

  void WindowOpensWithTheFocusOnTheDatabase() {
    Program p;
    StartActive(p);
    QCOMPARE(FocusName(), QStringLiteral("M_Bin"));
  }

  void CtrlTabTurnsPagesBothWays() {
    Program p;
    StartActive(p);
    const QStringList opening = {"M_Bin", "C_CardName", "M_Lookup", "HyperLabel1"};
    for (int i = 1; i <= 4; ++i) {
      Press(Qt::Key_Tab, Qt::ControlModifier);
      QCOMPARE(Pages(p)->currentIndex(), i % 4);
      QCOMPARE(FocusName(), opening[i % 4]);
    }
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Pages(p)->currentIndex(), 3);
    QCOMPARE(FocusName(), QStringLiteral("HyperLabel1"));
  }

  // Picking a tab with the mouse focuses the page; arrows on the tabs keep the focus there.
  void FocusFollowsThePageUnlessOnTheTabs() {
    Program p;
    StartActive(p);
    QTabBar* tabs = Pages(p)->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QCOMPARE(Pages(p)->currentIndex(), 2);
    QCOMPARE(FocusName(), QStringLiteral("M_Lookup"));
    tabs->setFocus();
    Press(Qt::Key_Left);
    QCOMPARE(Pages(p)->currentIndex(), 1);
    QVERIFY(tabs->hasFocus());
  }

  void F5AndEnterInASelectorRunTheFilter_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("F5 in a selector") << "C_Country" << int(Qt::Key_F5);
    QTest::newRow("F5 in the result") << "M_Filtr" << int(Qt::Key_F5);
    QTest::newRow("Enter in the brand selector") << "C_CardName" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in a type selector") << "C_Type2" << int(Qt::Key_Enter);
  }
  void F5AndEnterInASelectorRunTheFilter() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(1);
    p.Find<QWidget>(focus.toLatin1().constData())->setFocus();
    Press(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), kEveryRecord);
  }

  // Picking an entry in an open selector list by keyboard (open it, arrows or a letter, Return)
  // only picks it; the filter runs on Enter in a closed selector. The keys go where the window
  // system sends them: to the open list's window while it is up.
  void ReturnInAnOpenSelectorListOnlyPicksTheEntry_data() {
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("open_key");
    QTest::addColumn<int>("open_mods");
    QTest::addColumn<int>("move_key");
    QTest::addColumn<int>("enter_key");
    QTest::addColumn<QString>("picked");
    QTest::newRow("F4, Down, Return") << "C_CardName" << int(Qt::Key_F4) << 0 << int(Qt::Key_Down)
                                      << int(Qt::Key_Return) << "VISA";
    QTest::newRow("Alt+Down, a letter, Return")
        << "C_CardName" << int(Qt::Key_Down) << int(Qt::AltModifier) << int(Qt::Key_V)
        << int(Qt::Key_Return) << "VISA";
    QTest::newRow("F4, Down, keypad Enter")
        << "C_Country" << int(Qt::Key_F4) << 0 << int(Qt::Key_Down) << int(Qt::Key_Enter) << "";
  }
  void ReturnInAnOpenSelectorListOnlyPicksTheEntry() {
    QFETCH(QString, selector);
    QFETCH(int, open_key);
    QFETCH(int, open_mods);
    QFETCH(int, move_key);
    QFETCH(int, enter_key);
    QFETCH(QString, picked);
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(1);
    DropDownList* list = p.Selector(selector.toLatin1().constData());
    list->setFocus();
    Memo* result = p.MemoNamed("M_Filtr");
    result->SetText("not filtered");  // a run empties it first
    const int before = list->ItemIndex();
    const auto key_to_window = [](QWindow* window, int key, int mods) {
      const auto modifiers = Qt::KeyboardModifiers(mods) |
                             (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
    };
    key_to_window(p.form().windowHandle(), open_key, open_mods);
    QTRY_VERIFY(list->view()->isVisible());
    QWindow* popup = list->view()->window()->windowHandle();
    QVERIFY(popup != nullptr);
    key_to_window(popup, move_key, 0);
    key_to_window(popup, enter_key, 0);
    QTRY_VERIFY(!list->view()->isVisible());

    if (!picked.isEmpty()) QCOMPARE(list->Text(), picked.toStdString());
    QVERIFY(list->ItemIndex() != before);
    QCOMPARE(Lines(*result), std::vector<std::string>{"not filtered"});
    // Closed again, Enter runs the filter.
    key_to_window(p.form().windowHandle(), enter_key, 0);
    QVERIFY(Lines(*result) != std::vector<std::string>{"not filtered"});
  }

  // Enter elsewhere is no filter key: in the result memo it breaks the line, on the save button
  // it does nothing.
  void EnterOutsideTheSelectorsRunsNothing() {
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(1);
    p.Button("B_Save")->setFocus();
    Press(Qt::Key_Return);
    p.MemoNamed("M_Filtr")->setFocus();
    Press(Qt::Key_Return);
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), std::vector<std::string>{""});
    QVERIFY(p.services.requests.empty());
  }

  // Like the button, F5 does nothing while "Filter!" is disabled.
  void F5DoesNothingWhileFilterIsDisabled() {
    Program p;
    StartActive(p, /*with_ini=*/false);  // a first run: "All" everywhere, "Filter!" disabled
    QVERIFY(!p.Button("B_Filter")->isEnabled());
    Pages(p)->setCurrentIndex(1);
    Press(Qt::Key_F5);
    QCOMPARE(p.MemoNamed("M_Filtr")->Count(), size_t{0});
  }

  void CtrlSSaves() {
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(1);
    Press(Qt::Key_F5);
    p.services.save_answer = p.Path("keyed.csv");
    p.MemoNamed("M_Filtr")->setFocus();
    Press(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(p.services.requests.size(), size_t{1});
    std::string expected;
    for (const std::string& line : kEveryRecord)
      expected += line + "\r\n";
    QCOMPARE(ReadFile(p.Path("keyed.csv")), expected);
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), kEveryRecord);  // Ctrl+S typed nothing
  }

  void CtrlEnterAndF5RunTheLookup_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+keypad Enter")
        << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
    QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
  }
  void CtrlEnterAndF5RunTheLookup() {
    QFETCH(int, key);
    QFETCH(int, mods);
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(2);
    Memo* input = p.MemoNamed("M_Lookup");
    input->SetText("400000\r\n12345\r\n");
    QCOMPARE(FocusName(), QStringLiteral("M_Lookup"));
    Press(key, Qt::KeyboardModifiers(mods));
    QCOMPARE(Lines(*p.MemoNamed("M_Found")), std::vector<std::string>{kLine400000});
    QCOMPARE(Lines(*p.MemoNamed("M_NotFound")), std::vector<std::string>{"12345"});
    QCOMPARE(input->Text(), std::string("400000\r\n12345\r\n"));  // no line break typed
  }

  // Esc during a filter run stops it at its next pump, after the first line.
  void EscStopsAFilterRunKeepingItsLines() {
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(1);
    p.MemoNamed("M_Filtr")->setFocus();
    QTimer::singleShot(0, [&] {  // the run's first pump, after the memo was emptied
      LetPumpBeDue();            // the pump after the first line comes at once
      QTimer::singleShot(0, [&] { Press(Qt::Key_Escape); });
    });
    p.Click("B_Filter");
    QVERIFY(!p.form().Filter()->FilterRunning());
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), std::vector<std::string>{kLine150000});
    QVERIFY(QApplication::overrideCursor() == nullptr);
    Press(Qt::Key_F5);  // the next run goes to the end
    QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), kEveryRecord);
  }

  // Esc during a lookup stops it before its next line; unlike "Clear All" it keeps every list.
  void EscStopsALookupKeepingItsLines() {
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(2);
    const std::string input = "400000\r\n12345\r\n510000\r\n";
    p.MemoNamed("M_Lookup")->SetText(input);
    QTimer::singleShot(0, [&] {  // the pump before the first line
      LetPumpBeDue();            // the pump before the second line comes at once
      QTimer::singleShot(0, [&] { Press(Qt::Key_Escape); });
    });
    LetPumpBeDue();
    p.Click("B_Lookup");
    QVERIFY(!p.form().BulkLookup()->LookupRunning());
    QCOMPARE(Lines(*p.MemoNamed("M_Found")), std::vector<std::string>{kLine400000});
    QCOMPARE(p.MemoNamed("M_NotFound")->Count(), size_t{0});
    QCOMPARE(p.MemoNamed("M_Lookup")->Text(), input);
  }

  // While a lookup runs (its pumps let the user go to the Filter page), the keys that press a
  // button and the page keys do nothing; a filter run likewise holds the lookup keys.
  void KeysDoNothingWhileARunIsGoingOn_data() {
    QTest::addColumn<bool>("during_lookup");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::newRow("F5 on the Filter page") << true << 1 << "C_Country" << int(Qt::Key_F5) << 0;
    QTest::newRow("Enter in a selector") << true << 1 << "C_CardName" << int(Qt::Key_Return) << 0;
    QTest::newRow("Ctrl+S") << true << 1 << "M_Filtr" << int(Qt::Key_S) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Tab") << true << 1 << "M_Filtr" << int(Qt::Key_Tab)
                              << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Tab") << true << 1 << "M_Filtr" << int(Qt::Key_Backtab)
                                    << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter during a filter run")
        << false << 2 << "M_Lookup" << int(Qt::Key_Return) << int(Qt::ControlModifier);
  }
  void KeysDoNothingWhileARunIsGoingOn() {
    QFETCH(bool, during_lookup);
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, mods);
    Program p;
    StartActive(p);
    p.MemoNamed("M_Lookup")->SetText("400000\r\n");
    p.MemoNamed("M_Filtr")->SetText("kept\r\n");
    p.services.save_answer = p.Path("never.csv");
    bool pressed = false;
    QTimer::singleShot(0, [&] {
      Pages(p)->setCurrentIndex(page);
      p.Find<QWidget>(focus.toLatin1().constData())->setFocus();
      Press(key, Qt::KeyboardModifiers(mods));
      pressed = true;
      QCOMPARE(Pages(p)->currentIndex(), page);
    });
    LetPumpBeDue();
    p.Click(during_lookup ? "B_Lookup" : "B_Filter");
    QVERIFY(pressed);
    if (during_lookup) {
      QCOMPARE(Lines(*p.MemoNamed("M_Filtr")), std::vector<std::string>{"kept"});
      QVERIFY(p.services.requests.empty());
    } else {
      QCOMPARE(Lines(*p.MemoNamed("M_Found")), std::vector<std::string>{""});
    }
  }

  // The links take the focus with Tab, show it, and open on Enter or Space.
  void LinksOpenFromTheKeyboard() {
    Program p;
    StartActive(p);
    Pages(p)->setCurrentIndex(3);
    QVERIFY(p.Find<THyperLabel>("HyperLabel1")->hasFocus());
    auto* web = p.Find<THyperLabel>("HyperLabel2");
    const QImage unfocused = web->grab().toImage();
    Press(Qt::Key_Return);
    Press(Qt::Key_Tab);
    QCOMPARE(FocusName(), QStringLiteral("HyperLabel2"));
    QVERIFY(web->grab().toImage() != unfocused);  // the focus frame
    Press(Qt::Key_Space);
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    Press(Qt::Key_A);  // no opening key
    const std::vector<QString> opened = {"mailto:support@dravello.example",
                                         "https://www.dravello.example/",
                                         "https://www.dravello.example/"};
    QCOMPARE(p.services.Texts(FakeServices::Kind::kOpen), opened);
  }

  // Enabled, "Filter!" is bold red; disabled, it shows the platform's disabled look, not red.
  void DisabledFilterButtonLooksDisabled() {
    Program p;
    StartActive(p, /*with_ini=*/false);
    Pages(p)->setCurrentIndex(1);
    QPushButton* button = p.Button("B_Filter");
    QVERIFY(!button->isEnabled());
    const QPalette platform = QApplication::palette(button);
    QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText),
             platform.color(QPalette::Disabled, QPalette::ButtonText));
    QVERIFY(!HasRed(button->grab().toImage()));
    button->setEnabled(true);
    QVERIFY(button->font().bold());
    QCOMPARE(button->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(button->palette().color(QPalette::Inactive, QPalette::ButtonText), QColor(Qt::red));
    QVERIFY(HasRed(button->grab().toImage()));
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::KeyboardTest)
#include "keyboard_test.moc"
