// The hyperlink label: its look, its colours on pointer and button events, and when it opens.
#include "app/controls/hyperlink_label.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QtTest>
#include <memory>

using dravello::THyperLabel;

namespace {

const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QPoint kInside(10, 5);
const QPoint kOutside(200, 5);

// One label of the About page's size whose opener records what it is asked to open.
struct Fixture {
  std::unique_ptr<THyperLabel> label = std::make_unique<THyperLabel>();
  QStringList opened;
  Qt::MouseButton button = Qt::LeftButton;

  Fixture() {
    label->resize(95, 13);
    label->SetURL(QStringLiteral("mailto:info@example.com"));
    label->SetOpener([this](const QString& url) { opened << url; });
  }

  void Enter() {
    QEnterEvent e{QPointF(kInside), QPointF(kInside), QPointF(label->mapToGlobal(kInside))};
    QCoreApplication::sendEvent(label.get(), &e);
  }
  void Leave() {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(label.get(), &e);
  }
  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), QPointF(label->mapToGlobal(pos)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(label.get(), &e);
  }
  void Press(QPoint pos) { Mouse(QEvent::MouseButtonPress, pos, button, button); }
  void Move(QPoint pos) { Mouse(QEvent::MouseMove, pos, Qt::NoButton, button); }
  void Release(QPoint pos) { Mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton); }

  // Runs one step: E enter, L leave, P press over it, R release over it, r release off it,
  // o move off it and i move back over it with the button held.
  void Step(char step) {
    switch (step) {
      case 'E':
        Enter();
        break;
      case 'L':
        Leave();
        break;
      case 'P':
        Press(kInside);
        break;
      case 'R':
        Release(kInside);
        break;
      case 'r':
        Release(kOutside);
        break;
      case 'o':
        Move(kOutside);
        break;
      case 'i':
        Move(kInside);
        break;
      default:
        QFAIL("unknown step");
    }
  }
};

QColor ColourOf(char c) {
  switch (c) {
    case 'n':
      return kNavy;
    case 'b':
      return kBlue;
    case 'r':
      return kRed;
    default:
      return QColor();
  }
}

}  // namespace

class HyperlinkLabelTest : public QObject {
  Q_OBJECT

 private slots:
  void CreatedInCodeIsNavyUnderlinedWithHandCursor() {
    QWidget parent;
    QFont bold = parent.font();
    bold.setBold(true);
    bold.setItalic(true);
    parent.setFont(bold);
    THyperLabel label(&parent);
    QCOMPARE(label.FontColour(), kNavy);
    QVERIFY(label.font().underline());
    QVERIFY(!label.font().bold());
    QVERIFY(!label.font().italic());
    QVERIFY(!label.font().strikeOut());
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label.HyperColour(), kBlue);
    QCOMPARE(label.PressedColour(), kRed);
    QVERIFY(label.URL().isEmpty());
    // The caption is drawn in that colour, whatever the widget's state.
    label.setEnabled(false);
    QCOMPARE(label.palette().color(QPalette::Disabled, QPalette::WindowText), kNavy);
  }

  // Each row: the steps, the font colour after each step (n navy, b blue, r red), the button
  // and how many times the URL is opened.
  void Events_data() {
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QByteArray>("colours");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("opens");
    QTest::newRow("hover") << QByteArray("EL") << QByteArray("bn") << int(Qt::LeftButton) << 0;
    QTest::newRow("left click") << QByteArray("EPRL") << QByteArray("brbn") << int(Qt::LeftButton)
                                << 1;
    QTest::newRow("right click") << QByteArray("EPRL") << QByteArray("brbn") << int(Qt::RightButton)
                                 << 1;
    QTest::newRow("middle click") << QByteArray("EPRL") << QByteArray("brbn")
                                  << int(Qt::MiddleButton) << 1;
    QTest::newRow("two clicks") << QByteArray("EPRPR") << QByteArray("brbrb") << int(Qt::LeftButton)
                                << 2;
    QTest::newRow("moves over it while pressed change nothing")
        << QByteArray("EPiiR") << QByteArray("brrrb") << int(Qt::LeftButton) << 1;
    // Qt's own leave after the release must not run the leave a second time.
    QTest::newRow("press, move off, release")
        << QByteArray("EPorL") << QByteArray("brnnn") << int(Qt::LeftButton) << 0;
    QTest::newRow("press, move off, release, right button")
        << QByteArray("EPorL") << QByteArray("brnnn") << int(Qt::RightButton) << 0;
    QTest::newRow("released off it without a move")
        << QByteArray("EPrL") << QByteArray("brnn") << int(Qt::LeftButton) << 0;
    QTest::newRow("press, move off, move back, release")
        << QByteArray("EPoiRL") << QByteArray("brnrbn") << int(Qt::LeftButton) << 1;
    QTest::newRow("off and back twice")
        << QByteArray("EPoioiR") << QByteArray("brnrnrb") << int(Qt::MiddleButton) << 1;
    // A late enter from Qt while the label already counts as entered keeps the saved colour:
    // the following move off restores navy, not red.
    QTest::newRow("late enter after moving back")
        << QByteArray("EPoiEor") << QByteArray("brnrrnn") << int(Qt::LeftButton) << 0;
    QTest::newRow("late leave when already off")
        << QByteArray("ELL") << QByteArray("bnn") << int(Qt::LeftButton) << 0;
  }
  void Events() {
    QFETCH(QByteArray, steps);
    QFETCH(QByteArray, colours);
    QFETCH(int, button);
    QFETCH(int, opens);
    QCOMPARE(steps.size(), colours.size());
    Fixture f;
    f.button = Qt::MouseButton(button);
    for (qsizetype i = 0; i < steps.size(); ++i) {
      f.Step(steps[i]);
      if (f.label->FontColour() != ColourOf(colours[i])) {
        QFAIL(qPrintable(QStringLiteral("after step %1 (%2): colour %3, expected %4")
                             .arg(i + 1)
                             .arg(QChar::fromLatin1(steps[i]))
                             .arg(f.label->FontColour().name(), ColourOf(colours[i]).name())));
      }
    }
    QCOMPARE(f.opened.size(), opens);
    for (const QString& url : f.opened)
      QCOMPARE(url, QStringLiteral("mailto:info@example.com"));
  }

  // Qt reports a leave late (after the release) for a crossing the label already followed;
  // it must not restore a colour a second time over one set since.
  void LateLeaveChangesNothing() {
    Fixture f;
    f.Enter();
    f.Press(kInside);
    f.Move(kOutside);
    f.Release(kOutside);
    const QColor green(0, 128, 0);
    f.label->SetFontColour(green);
    f.Leave();
    QCOMPARE(f.label->FontColour(), green);
    QVERIFY(f.opened.isEmpty());
  }

  void EmptyUrlOpensNothing() {
    Fixture f;
    f.label->SetURL(QString());
    f.Enter();
    f.Press(kInside);
    QCOMPARE(f.label->FontColour(), kRed);
    f.Release(kInside);
    QCOMPARE(f.label->FontColour(), kBlue);
    QVERIFY(f.opened.isEmpty());
  }

  void NewColoursShowAtTheNextEvent() {
    Fixture f;
    const QColor green(0, 128, 0), yellow(255, 255, 0);
    f.label->SetHyperColour(green);
    f.label->SetPressedColour(yellow);
    QCOMPARE(f.label->FontColour(), kNavy);
    f.Enter();
    QCOMPARE(f.label->FontColour(), green);
    f.Press(kInside);
    QCOMPARE(f.label->FontColour(), yellow);
    f.Release(kInside);
    QCOMPARE(f.label->FontColour(), green);
    f.Leave();
    QCOMPARE(f.label->FontColour(), kNavy);
  }

  void OpenerThatThrowsStaysInsideTheLabel() {
    Fixture f;
    f.label->SetOpener([](const QString&) { throw std::runtime_error("no handler"); });
    f.Enter();
    f.Press(kInside);
    f.Release(kInside);  // must not throw out of the event handler
    QCOMPARE(f.label->FontColour(), kBlue);
  }

  // The same sequences through the window system, where Qt grabs the pointer on the press and
  // sends its deferred leave after the release.
  void ThroughTheWindowSystem_data() {
    QTest::addColumn<bool>("comeBack");
    QTest::addColumn<int>("opens");
    QTest::addColumn<QColor>("after");
    QTest::newRow("press, move off, release") << false << 0 << kNavy;
    QTest::newRow("press, move off, move back, release") << true << 1 << kBlue;
  }
  void ThroughTheWindowSystem() {
    QFETCH(bool, comeBack);
    QFETCH(int, opens);
    QFETCH(QColor, after);
    QWidget window;
    window.resize(300, 100);
    auto* label = new THyperLabel(&window);
    label->setText(QStringLiteral("info@example.com"));
    label->setGeometry(20, 20, 95, 13);
    label->SetURL(QStringLiteral("https://www.example.com/"));
    QStringList opened;
    label->SetOpener([&opened](const QString& url) { opened << url; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Window coordinates: the QWindow overloads take the path real input takes.
    QWindow* handle = window.windowHandle();
    const QPoint off(150, 60), over(30, 25), overAgain(31, 26);
    QTest::mouseMove(handle, off);
    QTest::mouseMove(handle, over);
    QCOMPARE(label->FontColour(), kBlue);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, over);
    QCOMPARE(label->FontColour(), kRed);
    QTest::mouseMove(handle, off);
    QCOMPARE(label->FontColour(), kNavy);
    if (comeBack) {
      QTest::mouseMove(handle, overAgain);
      QCOMPARE(label->FontColour(), kRed);
      QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, overAgain);
    } else {
      QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, off);
    }
    QCoreApplication::processEvents();
    QCOMPARE(label->FontColour(), after);
    QCOMPARE(opened.size(), opens);
    if (opens > 0) QCOMPARE(opened.first(), QStringLiteral("https://www.example.com/"));

    // Afterwards the label answers the pointer as before.
    QTest::mouseMove(handle, off);
    QCOMPARE(label->FontColour(), kNavy);
    QTest::mouseMove(handle, over);
    QCOMPARE(label->FontColour(), kBlue);
    QTest::mouseMove(handle, off);
    QCOMPARE(label->FontColour(), kNavy);
    QCOMPARE(opened.size(), opens);
  }
};

QTEST_MAIN(HyperlinkLabelTest)
#include "hyperlink_label_test.moc"
