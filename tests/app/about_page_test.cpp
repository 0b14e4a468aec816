// The About page: its version line under the product line, and the captions and places it keeps.
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

#include "app_test_support.h"

namespace dravello::testing {

// Each case starts a Program of its own and reads text and geometry from its widgets, so no case
// depends on what another left behind.
class AboutPageTest : public QObject {
  Q_OBJECT

 private slots:
  void VersionLineSitsCentredUnderTheProductLine() {
    Program p;
    p.Start();
    // The page has to be the current one, because a widget on a hidden tab page fails the
    // isVisible check below.
    p.Find<QTabWidget>("PageControl1")->setCurrentIndex(3);
    QLabel* version = p.Label("L_Version");
    QLabel* product = p.Label("Label1");
    QVERIFY(version && product);
    QCOMPARE(version->text(), QStringLiteral("Version " DRAVELLO_PROJECT_VERSION));
    QVERIFY(version->isVisible());
    // Geometry is relative to the parent widget, so the comparisons below mean something only with
    // a shared parent.
    QCOMPARE(version->parentWidget(), product->parentWidget());
    QCOMPARE(version->font(), product->font());
    QVERIFY(version->fontMetrics().horizontalAdvance(version->text()) <= version->width());
    // Below the product line, above the e-mail line, centred under the product line.
    QVERIFY(version->y() > product->geometry().bottom());
    // QRect::bottom() is the last row inside the rectangle: with Label14 at y 152, the version
    // line may reach row 151.
    QVERIFY(version->geometry().bottom() < p.Label("Label14")->y());
    // Centres are whole pixels, so an odd and an even width can differ by one although both are
    // centred.
    QVERIFY(qAbs(version->geometry().center().x() - product->geometry().center().x()) <= 1);
    // Clear of every other control of the panel and inside it.
    QWidget* panel = version->parentWidget();
    QVERIFY(panel->rect().contains(version->geometry()));
    // Direct children only: deeper widgets have coordinates relative to another parent and could
    // not be compared.
    for (QWidget* other : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == version) continue;
      QVERIFY2(!other->geometry().intersects(version->geometry()), qPrintable(other->objectName()));
    }
  }

  // Qt Test runs this function first, by its _data suffix, and then the case once per row.
  void ProductLineLabelsAndLinksKeepTheirPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << "Label1" << QPoint(90, 64)
                            << "Korvessa Filtering and Lookup Software";
    QTest::newRow("Label14") << "Label14" << QPoint(116, 152) << "E-Mail:";
    QTest::newRow("Label15") << "Label15" << QPoint(116, 180) << "Website:";
    QTest::newRow("HyperLabel1") << "HyperLabel1" << QPoint(186, 151) << "support@dravello.example";
    QTest::newRow("HyperLabel2") << "HyperLabel2" << QPoint(186, 178) << "www.dravello.example";
  }
  void ProductLineLabelsAndLinksKeepTheirPlaces() {
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    QFETCH(QString, caption);
    Program p;
    p.Start();
    QLabel* label = p.Label(name.toLatin1().constData());
    QVERIFY(label);
    QCOMPARE(label->pos(), place);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->parentWidget()->objectName(), QStringLiteral("Panel1"));
    // The label places are relative to the panel, so its own place is checked too: HyperLabel1 at
    // (186, 151) lies at (229, 210) in the panel's parent.
    QCOMPARE(label->parentWidget()->geometry(), QRect(43, 59, 401, 261));
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::AboutPageTest)
#include "about_page_test.moc"
