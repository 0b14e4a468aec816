// What a screen reader hears of the window: accessible names, counters that carry their number,
// captions that label their selectors and counters, buttons and links.
#include <QAccessible>
#include <QTabWidget>
#include <QtTest>

#include "app/controls/hyperlink_label.h"
#include "app_test_support.h"

namespace dravello::testing {
namespace {

// Gives null when the widget is not found or has no interface. Qt keeps the interface in its own
// cache, so callers must not delete it.
QAccessibleInterface* Accessible(Program& p, const char* name) {
  QWidget* w = p.Find<QWidget>(name);
  return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
}

// The placeholder makes a missing interface show up as a readable mismatch in QCOMPARE instead of
// a null dereference.
QString NameOf(Program& p, const char* name) {
  QAccessibleInterface* iface = Accessible(p, name);
  return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The object names of the labels that label widget name, as Qt's accessibility reports them.
QStringList LabelsOf(Program& p, const char* name) {
  // Stays empty when there is no interface, which then fails the comparison with the expected
  // label.
  QStringList out;
  QAccessibleInterface* iface = Accessible(p, name);
  if (!iface) return out;
  // The argument filters the relations to those where the other object is the label of this one;
  // the opposite direction is asked for with QAccessible::Labelled.
  for (const auto& [label, relation] : iface->relations(QAccessible::Label)) {
    out << label->object()->objectName();
  }
  return out;
}

}  // namespace

// Checks the window through Qt's accessibility interfaces instead of the widgets' own properties.
// Each case, and each data row, starts a fresh Program, so counters and selections do not carry
// over.
class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void NamesAreWhatAPersonReads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("M_Bin") << "M_Bin"
                           << "BIN Database";
    QTest::newRow("M_Filtr") << "M_Filtr"
                             << "Records found";
    QTest::newRow("M_Lookup") << "M_Lookup"
                              << "Print or paste BINs below";
    QTest::newRow("M_Found") << "M_Found"
                             << "Found BIN records";
    QTest::newRow("M_NotFound") << "M_NotFound"
                                << "Not found BIN records";
    // Counters before the first tick carry what they show.
    QTest::newRow("L_Bin") << "L_Bin"
                           << "Records in BIN Database: 000000";
    // The starting texts differ in width, eight zeros here and six for L_Bin, and the names must
    // repeat them digit for digit.
    QTest::newRow("L_Filtr") << "L_Filtr"
                             << "Records found: 00000000";
    QTest::newRow("L_BulkFound") << "L_BulkFound"
                                 << "Found BIN records: 0";
    QTest::newRow("L_BulkNotFound") << "L_BulkNotFound"
                                    << "Not found BIN records: 0";
    QTest::newRow("B_Filter") << "B_Filter"
                              << "Filter!";
    QTest::newRow("B_Save") << "B_Save"
                            << "Save found records to file . . .";
    QTest::newRow("B_Lookup") << "B_Lookup"
                              << "Lookup!";
    QTest::newRow("B_ClearAll") << "B_ClearAll"
                                << "Clear All";
    QTest::newRow("B_Open") << "B_Open"
                            << "Open Database...";
    QTest::newRow("B_Import") << "B_Import"
                              << "Import BIN List...";
    QTest::newRow("HyperLabel1") << "HyperLabel1"
                                 << "support@dravello.example";
    QTest::newRow("HyperLabel2") << "HyperLabel2"
                                 << "www.dravello.example";
  }
  // Rows are compared after Start alone, with no Tick, so the counters still have their starting
  // text.
  void NamesAreWhatAPersonReads() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    Program p;
    p.Start();
    QCOMPARE(NameOf(p, name.toLatin1().constData()), expected);
  }

  // The timer writes the counters, and their names with them.
  void CountersNamesFollowTheirNumbers() {
    Program p;
    p.PutDatabase();
    p.StartAndLoad();
    // Three numbers go in, and the counts expected below add up to them: two found and one not
    // found.
    p.MemoNamed("M_Lookup")->SetText("400000\r\n510000\r\n12345\r\n");
    p.Click("B_Lookup");
    p.Tick();
    QCOMPARE(NameOf(p, "L_Bin"), QStringLiteral("Records in BIN Database: 10"));
    // No filter has run, so the count is zero, but the tick has replaced the eight zeros of the
    // start with a plain 0.
    QCOMPARE(NameOf(p, "L_Filtr"), QStringLiteral("Records found: 0"));
    QCOMPARE(NameOf(p, "L_BulkFound"), QStringLiteral("Found BIN records: 2"));
    QCOMPARE(NameOf(p, "L_BulkNotFound"), QStringLiteral("Not found BIN records: 1"));
    p.Click("B_ClearAll");
    // Clearing alone is not enough for the check: the names are compared after another tick, when
    // the counters have been written again.
    p.Tick();
    QCOMPARE(NameOf(p, "L_BulkFound"), QStringLiteral("Found BIN records: 0"));
    QCOMPARE(NameOf(p, "L_BulkNotFound"), QStringLiteral("Not found BIN records: 0"));
  }

  // A selector is named by its entry; its caption reaches it as its label.
  void CaptionsLabelSelectorsCountersAndTheInput_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("C_CardName") << "C_CardName"
                                << "Label2";
    QTest::newRow("C_Type1") << "C_Type1"
                             << "Label3";
    QTest::newRow("C_Type2") << "C_Type2"
                             << "Label4";
    QTest::newRow("C_Country") << "C_Country"
                               << "Label5";
    QTest::newRow("L_Bin") << "L_Bin"
                           << "Label6";
    QTest::newRow("L_Filtr") << "L_Filtr"
                             << "Label7";
    QTest::newRow("L_BulkFound") << "L_BulkFound"
                                 << "Label9";
    QTest::newRow("L_BulkNotFound") << "L_BulkNotFound"
                                    << "Label10";
    QTest::newRow("M_Lookup") << "M_Lookup"
                              << "Label8";
  }
  void CaptionsLabelSelectorsCountersAndTheInput() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    Program p;
    p.Start();
    // Compares the whole list, so a second label on the same control fails as well as a missing
    // one.
    QCOMPARE(LabelsOf(p, name.toLatin1().constData()), QStringList{label});
    // And the other way round: the caption labels the control.
    QAccessibleInterface* caption = Accessible(p, label.toLatin1().constData());
    QVERIFY(caption);
    const auto labelled = caption->relations(QAccessible::Labelled);
    // Checked before labelled[0] is read, since indexing an empty list is not allowed. The
    // qsizetype literal matches the type of size(), as QCOMPARE wants both sides of one type.
    QCOMPARE(labelled.size(), qsizetype{1});
    // Each relation is a pair of the other object's interface and the relation kind, so first
    // leads to the labelled control.
    QCOMPARE(labelled[0].first->object()->objectName(), name);
  }

  void TheInputTellsWhatCounts() {
    Program p;
    p.Start();
    // The hint is the description, a text separate from the name, so the name of M_Lookup stays
    // the short one in the table above.
    QCOMPARE(Accessible(p, "M_Lookup")->text(QAccessible::Description),
             QStringLiteral("All characters after 6th will be ignored"));
  }

  // The links are links, and their press action opens them.
  void LinksAreLinksThatPressOpens() {
    Program p;
    p.Start();
    QAccessibleInterface* link = Accessible(p, "HyperLabel2");
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    // Focusable is checked as well as the role, since a link that cannot take focus is out of
    // reach from the keyboard.
    QVERIFY(link->state().focusable);
    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Triggers the link by action name, as assistive software does, without any mouse event.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The fake services hold what was to be opened, so the request can be compared here. The
    // expected address has the scheme and final slash that the caption lacks, and comparing the
    // whole vector also catches a second opening.
    QCOMPARE(p.services.Texts(FakeServices::Kind::kOpen),
             std::vector<QString>{"https://www.dravello.example/"});
  }
};

}  // namespace dravello::testing

// Supplies main with the application object that widgets need, then runs the private slots as
// cases; they are found through the moc output included below.
QTEST_MAIN(dravello::testing::AccessibilityTest)
#include "accessibility_test.moc"
