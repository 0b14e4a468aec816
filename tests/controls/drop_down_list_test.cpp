// The drop-down list: where entries go, adding many at once as adding them one by one would, the
// selection kept, neighbouring entries of one text stored once, and the rows the combo box shows.
#include "app/controls/drop_down_list.h"

#include <QAbstractItemModel>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace dravello::testing {
namespace {

using Texts = std::vector<std::string>;

// The texts the combo box itself shows, row by row.
Texts Rows(const DropDownList& list) {
  Texts rows;
  const QAbstractItemModel* model = list.model();
  for (int i = 0; i < model->rowCount(); ++i)
    rows.push_back(model->index(i, 0).data().toString().toStdString());
  return rows;
}

// n texts drawn from `words` (a few in other letter cases, with a number after some), by a small
// fixed random sequence: long lists with copies, texts equal but for case, and shared beginnings.
Texts Drawn(size_t n, const Texts& words, bool numbered) {
  Texts texts;
  texts.reserve(n);
  uint64_t state = 7;
  for (size_t i = 0; i < n; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const uint64_t pick = state >> 33;
    std::string text = words[pick % words.size()];
    if (pick % 7 == 0) {
      for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    if (numbered && pick % 3 != 0) text += " " + std::to_string((pick >> 8) % 50000);
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace

class DropDownListTest : public QObject {
  Q_OBJECT

 private slots:
  void AddingManyIsAddingEachInTurn_data() {
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<Texts>("before");
    QTest::addColumn<int>("selected");
    QTest::addColumn<Texts>("added");
    QTest::newRow("sorted, into nothing") << true << Texts{} << -1 << Texts{"VISA", "All", "AMEX"};
    QTest::newRow("sorted, among others, selection kept")
        << true << Texts{"All", "MAESTRO", "VISA"} << 2 << Texts{"AMEX", "zeta", "??", "MAESTRO"};
    QTest::newRow("sorted, equal ignoring case keep their order")
        << true << Texts{"Gold", "GOLD"} << 1 << Texts{"gold", "GOLD", "Gold", "CLASSIC"};
    QTest::newRow("sorted, copies of one text")
        << true << Texts{"??", "All"} << 1 << Texts{"??", "??", "All", "??"};
    QTest::newRow("sorted, nothing selected stays so")
        << true << Texts{"B"} << -1 << Texts{"A", "C"};
    QTest::newRow("sorted, bytes above 127")
        << true << Texts{"\xC4PFEL", "Z"} << 0 << Texts{"A", "\xE4pfel", "1"};
    QTest::newRow("unsorted keeps the order")
        << false << Texts{"All", "ZAMBIA"} << 1 << Texts{"ALBANIA", "ZAMBIA", "All"};
  }
  void AddingManyIsAddingEachInTurn() {
    QFETCH(bool, sorted);
    QFETCH(Texts, before);
    QFETCH(int, selected);
    QFETCH(Texts, added);
    DropDownList one_by_one(sorted);
    DropDownList at_once(sorted);
    for (const std::string& text : before) {
      one_by_one.Add(text);
      at_once.Add(text);
    }
    one_by_one.SetItemIndex(selected);
    at_once.SetItemIndex(selected);
    const std::string selected_text = one_by_one.Text();
    QSignalSpy changes(&at_once, &QComboBox::currentIndexChanged);

    for (const std::string& text : added)
      one_by_one.Add(text);
    at_once.AddEntries(added);

    QCOMPARE(at_once.Entries(), one_by_one.Entries());
    QCOMPARE(at_once.ItemIndex(), one_by_one.ItemIndex());
    QCOMPARE(at_once.Text(), selected_text);
    QCOMPARE(Rows(at_once), Rows(one_by_one));
    QCOMPARE(static_cast<int>(Rows(at_once).size()), at_once.Count());
    QCOMPARE(changes.count(), 0);  // selecting by program raises no change event
  }

  // A million copies of one text are one stored text; the list finds, shows and selects around
  // them as around any entries.
  void CopiesOfOneTextAreStoredOnce() {
    DropDownList list(true);
    list.Add("VISA");
    list.Add("All");
    list.Add("??", 1000000);
    QCOMPARE(list.Count(), 1000002);
    QCOMPARE(list.StoredTexts(), size_t{3});
    QCOMPARE(list.Entry(0), std::string("??"));
    QCOMPARE(list.Entry(999999), std::string("??"));
    QCOMPARE(list.Find("all"), 1000000);
    QCOMPARE(list.Entry(1000001), std::string("VISA"));
    QCOMPARE(list.model()->rowCount(), 1000002);
    QCOMPARE(list.model()->index(1000001, 0).data().toString(), QStringLiteral("VISA"));
    QCOMPARE(list.ItemIndex(), -1);  // adding never selects
    list.SelectText("All");
    QCOMPARE(list.currentText(), QStringLiteral("All"));
    list.Add("??", 5);
    QCOMPARE(list.Text(), std::string("All"));
    QCOMPARE(list.ItemIndex(), 1000005);
    QCOMPARE(list.StoredTexts(), size_t{3});
    list.Add("??", 0);
    QCOMPARE(list.Count(), 1000007);
    list.Clear();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(list.ItemIndex(), -1);
    QCOMPARE(list.model()->rowCount(), 0);
  }

  // Long lists, sorted and stored in pieces at once, hold what a stable sort of the old entries
  // followed by the new ones gives, also when made ready apart from the list.
  void LongListsAreSortedAsAStableSortSortsThem_data() {
    QTest::addColumn<Texts>("before");
    QTest::addColumn<Texts>("added");
    const Texts brands = {"VISA",       "VISA ELECTRON",
                          "MASTERCARD", "MASTERCARD WORLD",
                          "AMEX",       "\xC4PFEL",
                          "",           "??",
                          "All",        "DINERS CLUB INTERNATIONAL"};
    QTest::newRow("into nothing, numbered") << Texts{} << Drawn(300000, brands, true);
    QTest::newRow("into nothing, long runs of copies") << Texts{} << Drawn(300000, brands, false);
    Texts in_order = Drawn(300000, brands, true);
    std::stable_sort(
        in_order.begin(), in_order.end(),
        [](const std::string& a, const std::string& b) { return CompareSelectorText(a, b) < 0; });
    QTest::newRow("into nothing, already in order") << Texts{} << in_order;
    QTest::newRow("among others") << Texts{"All", "MASTERCARD 7", "visa"}
                                  << Drawn(200000, brands, true);
  }
  void LongListsAreSortedAsAStableSortSortsThem() {
    QFETCH(Texts, before);
    QFETCH(Texts, added);
    DropDownList list(true);
    for (const std::string& text : before)
      list.Add(text);
    list.AddEntries(added);

    Texts expected = before;
    expected.insert(expected.end(), added.begin(), added.end());
    std::stable_sort(
        expected.begin(), expected.end(),
        [](const std::string& a, const std::string& b) { return CompareSelectorText(a, b) < 0; });
    QCOMPARE(list.Entries(), expected);
    size_t runs = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      runs += i == 0 || expected[i] != expected[i - 1];
    QCOMPARE(list.StoredTexts(), runs);
    QCOMPARE(list.model()->rowCount(), static_cast<int>(expected.size()));
    QCOMPARE(list.ItemIndex(), -1);

    // Made ready apart from the list, from views of the texts, the same.
    DropDownList prepared(true);
    for (const std::string& text : before)
      prepared.Add(text);
    prepared.AddEntries(
        DropDownList::Prepare(true, std::vector<std::string_view>(added.begin(), added.end())));
    QCOMPARE(prepared.Entries(), expected);
    QCOMPARE(prepared.StoredTexts(), runs);
  }

  // One Add returns where the entry went; the selected entry moves with the rows before it.
  void AddReturnsTheIndexAndKeepsTheSelection() {
    DropDownList list(true);
    QCOMPARE(list.Add("VISA"), 0);
    QCOMPARE(list.Add("All"), 0);
    list.SelectText("VISA");
    QCOMPARE(list.Add("AMEX"), 1);
    QCOMPARE(list.Add("visa"), 3);
    QCOMPARE(list.Add("ZZ"), 4);
    QCOMPARE(list.Text(), std::string("VISA"));
    QCOMPARE(list.ItemIndex(), 2);
    QCOMPARE(list.Entries(), (Texts{"All", "AMEX", "VISA", "visa", "ZZ"}));
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::DropDownListTest)
#include "drop_down_list_test.moc"
