// The main window's frame, pages, control names and places, and the About page's links.
#include <QColor>
#include <QDir>
#include <QEnterEvent>
#include <QIcon>
#include <QImage>
#include <QTabWidget>
#include <QtTest>

#include "app/controls/hyperlink_label.h"
#include "app/pages/filter_page.h"
#include "app/wait_form.h"
#include "app_test_support.h"
#include "data/filter.h"

namespace dravello::testing {

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void FrameIsAFixedDialogWithCloseBoxOnly() {
    Program p;
    p.Start();
    TForm1& form = p.form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Dravello Database"));
    // Equal minimum and maximum sizes are what stop the user from resizing the window, so all
    // three sizes have to change together.
    QCOMPARE(form.size(), QSize(864, 594));
    QCOMPARE(form.minimumSize(), QSize(864, 594));
    QCOMPARE(form.maximumSize(), QSize(864, 594));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  }

  // The window carries the installed theme icon where the desktop has it, else the same picture
  // built into the program (on Windows, whose Qt draws no SVG, as a PNG).
  void WindowShowsTheProgramsIcon() {
#if defined(_WIN32)
    constexpr char kBuiltInIcon[] = ":/icons/Dravello-256.png";
#else
    constexpr char kBuiltInIcon[] = ":/icons/example.dravello.Dravello.svg";
#endif
    const QStringList search_paths = QIcon::themeSearchPaths();
    QTemporaryDir themes;
    QIcon::setThemeSearchPaths({themes.path()});
    {
      Program p;
      p.Start();
      const QImage shown = p.form().windowIcon().pixmap(48, 48).toImage();
      QVERIFY(!shown.isNull());
      const QImage built_in = QIcon(QString::fromLatin1(kBuiltInIcon)).pixmap(48, 48).toImage();
      QVERIFY(!built_in.isNull());
      QCOMPARE(shown, built_in);
    }
#if defined(_WIN32)  // Windows has no icon themes: the built-in picture is the program's icon
    QIcon::setThemeSearchPaths(search_paths);
    return;
#endif
    // An installed icon, plain red, in the hicolor theme.
    const QString apps = themes.filePath(QStringLiteral("hicolor/48x48/apps"));
    QVERIFY(QDir().mkpath(apps));
    WriteFile(themes.filePath(QStringLiteral("hicolor/index.theme")),
              "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
              "[48x48/apps]\nSize=48\nType=Fixed\n");
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(QDir(apps).filePath(QStringLiteral("example.dravello.Dravello.png"))));
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("hicolor"));  // what a desktop's theme falls back to
    QIcon::setThemeSearchPaths({themes.path()});
    {
      Program p;
      p.Start();
      const QImage shown = p.form().windowIcon().pixmap(48, 48).toImage();
      QCOMPARE(QColor(shown.pixel(24, 24)), QColor(Qt::red));
    }
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(search_paths);
  }

  void PageControlHasFourPagesOpeningOnTheFirst() {
    Program p;
    p.Start();
    auto* pages = p.Find<QTabWidget>("PageControl1");
    QVERIFY(pages);
    QCOMPARE(pages->count(), 4);
    const QStringList captions = {"BIN Database", "Filter", "Bulk Lookup", "About Dravello"};
    for (int i = 0; i < 4; ++i)
      QCOMPARE(pages->tabText(i), captions[i]);
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    QVERIFY(pages->font().bold());
  }

  // Positions are relative to each control's parent, which is why several start at 0,0. The four
  // text boxes that reach lowest share a bottom edge: 40+521, 105+456, 48+513 and 320+241 all give
  // 561, so moving one top edge means changing that height too.
  void ControlsSitAtTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Bevel2") << "Bevel2" << QRect(0, 0, 856, 5);
    QTest::newRow("M_Bin") << "M_Bin" << QRect(0, 40, 852, 521);
    QTest::newRow("B_Open") << "B_Open" << QRect(592, 7, 126, 24);
    QTest::newRow("B_Import") << "B_Import" << QRect(726, 7, 126, 24);
    QTest::newRow("Panel2") << "Panel2" << QRect(0, 0, 856, 105);
    QTest::newRow("B_Filter") << "B_Filter" << QRect(8, 66, 77, 31);
    QTest::newRow("B_Save") << "B_Save" << QRect(336, 66, 209, 31);
    QTest::newRow("M_Filtr") << "M_Filtr" << QRect(0, 105, 856, 456);
    QTest::newRow("Bevel1") << "Bevel1" << QRect(0, 0, 856, 9);
    QTest::newRow("M_Lookup") << "M_Lookup" << QRect(4, 48, 209, 513);
    QTest::newRow("B_Lookup") << "B_Lookup" << QRect(230, 10, 135, 30);
    QTest::newRow("M_Found") << "M_Found" << QRect(230, 48, 621, 233);
    QTest::newRow("B_ClearAll") << "B_ClearAll" << QRect(230, 288, 169, 25);
    QTest::newRow("M_NotFound") << "M_NotFound" << QRect(230, 320, 621, 241);
  }
  void ControlsSitAtTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    Program p;
    p.Start();
    // The temporary byte array lives until the end of this full expression, so the pointer is
    // valid during the call but must not be kept.
    QWidget* w = p.Find<QWidget>(name.toLatin1().constData());
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
  }

  // The selectors and their labels stand where the criteria table puts them, in one row across
  // the Filter page's panel, left to right in the table's order without overlapping.
  void SelectorsSitWhereTheCriteriaTablePutsThem() {
    Program p;
    p.Start();
    const QRect panel = p.Find<QWidget>("Panel2")->rect();
    int row_end = 0;
    for (const SelectorPlace& place : kSelectorPlaces) {
      const std::string name(place.name);
      const std::string label_name(place.label_name);
      DropDownList* selector = p.Selector(name.c_str());
      QVERIFY2(selector, name.c_str());
      QCOMPARE(selector->geometry(), QRect(place.left, 34, place.width, 21));
      QCOMPARE(selector->IsSorted(), place.sorted);
      QLabel* label = p.Label(label_name.c_str());
      QVERIFY2(label, label_name.c_str());
      QCOMPARE(label->text(), QString::fromLatin1(place.label.data(), place.label.size()));
      QCOMPARE(label->pos(), QPoint(place.label_left, 10));
      QCOMPARE(label->buddy(), selector);
      QVERIFY2(selector->x() >= row_end, name.c_str());
      QVERIFY2(panel.contains(selector->geometry()), name.c_str());
      row_end = selector->geometry().right() + 1;
    }
  }

  void CaptionsAreExactAndFitTheirRoom() {
    Program p;
    p.Start();
    const std::pair<const char*, const char*> captions[] = {
        {"Label6", "Records in BIN Database:"},
        {"Label2", "Card Brand"},
        {"Label3", "Card Type 1"},
        {"Label4", "Card Type 2"},
        {"Label5", "Country"},
        {"Label7", "Records found: "},
        {"Label8", "Print or paste BINs below"},
        {"Label12", "All characters after 6th will be ignored"},
        {"Label9", "Found BIN records:"},
        {"Label10", "Not found BIN records:"},
        {"Label14", "E-Mail:"},
        {"Label15", "Website:"},
    };
    for (const auto& [name, caption] : captions) {
      QCOMPARE(p.Label(name)->text(), QString::fromLatin1(caption));
    }
    QCOMPARE(p.Button("B_Filter")->text(), QStringLiteral("Filter!"));
    QCOMPARE(p.Button("B_Save")->text(), QStringLiteral("Save found records to file . . ."));
    QCOMPARE(p.Button("B_Lookup")->text(), QStringLiteral("Lookup!"));
    QCOMPARE(p.Button("B_ClearAll")->text(), QStringLiteral("Clear All"));
    QCOMPARE(p.Button("B_Open")->text(), QStringLiteral("Open Database..."));
    QCOMPARE(p.Button("B_Import")->text(), QStringLiteral("Import BIN List..."));
    // A label ends before the counter beside it starts.
    const std::pair<const char*, const char*> neighbours[] = {{"Label6", "L_Bin"},
                                                              {"Label7", "L_Filtr"},
                                                              {"Label9", "L_BulkFound"},
                                                              {"Label10", "L_BulkNotFound"}};
    for (const auto& [label, counter] : neighbours) {
      // Strictly less still allows the two to touch: a label whose last column is 99 passes with a
      // counter at 100.
      QVERIFY2(p.Label(label)->geometry().right() < p.Label(counter)->x(), label);
    }
    for (const char* name :
         {"B_Filter", "B_Save", "B_Lookup", "B_ClearAll", "B_Open", "B_Import"}) {
      QPushButton* b = p.Button(name);
      // At least 6 pixels of the width must stay free of text, so B_Filter, 77 wide, has room for
      // a caption of up to 71.
      QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 6, name);
    }
    // The search starts at the wait form because the main window's About page also has a label
    // named Label1.
    auto* wait_label = p.form().WaitForm()->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(
        wait_label->text(),
        QStringLiteral("Please wait while database loads. This may take up to several minutes..."));
    QVERIFY(wait_label->fontMetrics().horizontalAdvance(wait_label->text()) <= wait_label->width());
    QCOMPARE(p.form().WaitForm()->size(), QSize(570, 79));
    QVERIFY(!p.form().WaitForm()->isVisible());
  }

  void AboutPageLinksOpenTheirUrls_data() {
    QTest::addColumn<QString>("name");
    // The button travels as an int and is cast back for the click, so this column type and the
    // QFETCH type must stay the same.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("url");
    QTest::newRow("e-mail") << "HyperLabel1" << int(Qt::LeftButton)
                            << "mailto:support@dravello.example";
    QTest::newRow("website") << "HyperLabel2" << int(Qt::LeftButton)
                             << "https://www.dravello.example/";
    // A right click is expected to open the link just as a left click does.
    QTest::newRow("right button") << "HyperLabel2" << int(Qt::RightButton)
                                  << "https://www.dravello.example/";
  }
  void AboutPageLinksOpenTheirUrls() {
    QFETCH(QString, name);
    QFETCH(int, button);
    QFETCH(QString, url);
    Program p;
    p.Start();
    // Index 3 is the About page, brought to the front so that the link is on the current page when
    // clicked.
    p.Find<QTabWidget>("PageControl1")->setCurrentIndex(3);
    QCOMPARE(p.Label("Label1")->text(), QStringLiteral("Korvessa Filtering and Lookup Software"));
    auto* link = p.Find<THyperLabel>(name.toLatin1().constData());
    QVERIFY(link);
    QCOMPARE(link->URL(), url);
    const QPoint inside(2, 2);
    // The three positions are the same point in link, window and screen coordinates. The event is
    // sent by hand because mouseClick delivers only a press and a release.
    QEnterEvent enter(inside, link->mapTo(link->window(), inside), link->mapToGlobal(inside));
    QApplication::sendEvent(link, &enter);
    QTest::mouseClick(link, Qt::MouseButton(button), Qt::NoModifier, inside);
    // Comparing the whole list means that exactly one open request passes; none, or a second one,
    // fails.
    QCOMPARE(p.services.Texts(FakeServices::Kind::kOpen), std::vector<QString>{url});
  }
};

}  // namespace dravello::testing

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(dravello::testing::WindowTest)
#include "window_test.moc"
