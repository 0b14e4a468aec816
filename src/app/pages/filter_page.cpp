#include "app/pages/filter_page.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/controls/drop_down_list.h"
#include "app/controls/frames.h"
#include "app/controls/labels.h"
#include "app/controls/memo/memo.h"
#include "app/pages/memo_save.h"
#include "app/platform/keyboard.h"
#include "app/platform/look.h"
#include "app/platform/services.h"
#include "base/threads.h"
#include "config/ini_file.h"
#include "data/criteria.h"
#include "data/filter.h"
#include "data/type_lists.h"

namespace dravello {
namespace {

// The row of the selectors within the page's top panel: their labels' top, their top and height.
constexpr int kLabelTop = 10;
constexpr int kSelectorTop = 34;
constexpr int kSelectorHeight = 21;

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

DropDownList* MakeSelector(QWidget* parent, const SelectorPlace& place) {
  auto* list = new DropDownList(place.sorted, parent);
  list->setObjectName(Latin1(place.name));
  list->setGeometry(place.left, kSelectorTop, place.width, kSelectorHeight);
  list->Add("Any");
  list->SetItemIndex(0);
  return list;
}

// Adds the entries of the configuration file's lists to the selectors whose lists come from the
// records, each entry copied once from the file's text, the lists made ready at once. A count
// above kMaxListCount adds none to its selector and leaves its message in *refused, in table
// order.
void ReadLists(const IniFile& ini, std::span<DropDownList* const> selectors,
               std::vector<QString>* refused) {
  std::vector<DropDownList*> lists;
  std::vector<ListKeys> keys;
  for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
    if (kFilterCriteria[i].source != ListSource::kRecords) continue;
    lists.push_back(selectors[i]);
    keys.push_back(kFilterCriteria[i].keys);
  }
  std::vector<std::exception_ptr> errors;
  std::vector<SparseListView> entries = ini.ReadSparseListViews(keys, &errors);
  std::vector<DropDownList::Filling> fillings(lists.size());
  RunTasksAtOnce(static_cast<unsigned>(lists.size()), [&](unsigned k) {
    fillings[k] = DropDownList::Prepare(lists[k]->IsSorted(), std::move(entries[k].present));
  });
  for (size_t k = 0; k < lists.size(); ++k) {
    if (errors[k]) {
      refused->push_back(ErrorText(errors[k]));
      continue;
    }
    // The list sorts its entries, so the missing ones may come in one go.
    lists[k]->AddEntries(std::move(fillings[k]));
    lists[k]->Add(kMissingListEntry, static_cast<int>(entries[k].missing));
  }
}

void WriteList(IniFile& ini, const ListKeys& keys, const DropDownList& list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list.Count(); ++i)
    entries.push_back(list.Entry(i));
  ini.WriteList(keys, entries);
}

// Enter (Return or the keypad's) that reaches a closed selector runs `handler`, as guarded slots
// run. Not a shortcut: Qt offers the key that picks an entry in the selector's open list to the
// shortcuts too, after the list has closed itself, so a shortcut cannot tell the two apart. The
// open list takes its keys before they reach the selector.
class EnterInSelector : public QObject {
 public:
  EnterInSelector(QWidget* selector, Services& services, std::function<void()> handler)
      : QObject(selector), services_(services), handler_(std::move(handler)) {
    selector->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
      return false;
    }
    RunGuarded(services_, qobject_cast<QWidget*>(watched), handler_);
    return true;
  }

 private:
  Services& services_;
  std::function<void()> handler_;
};

// The selector at place in panel under its label, which names it for the keyboard.
DropDownList* MakeLabelledSelector(QWidget* panel, const SelectorPlace& place, const QFont& font) {
  const std::string label_name(place.label_name);
  QLabel* label =
      MakeLabel(panel, label_name.c_str(), Latin1(place.label), place.label_left, kLabelTop, font);
  DropDownList* selector = MakeSelector(panel, place);
  label->setBuddy(selector);
  return selector;
}

// "Filter!" in panel: red while it can be pressed; disabled, the platform's disabled look.
QPushButton* MakeFilterButton(QWidget* panel) {
  auto* button = new QPushButton(QStringLiteral("Filter!"), panel);
  button->setObjectName(QStringLiteral("B_Filter"));
  button->setFont(Fonts().filter_button);
  QPalette red = button->palette();
  red.setColor(QPalette::Active, QPalette::ButtonText, Qt::red);
  red.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::red);
  button->setPalette(red);
  button->setGeometry(8, 66, 77, 31);
  return button;
}

// A key's handler that presses button as a click would; while a run is going on it does nothing.
std::function<void()> PressUnlessRunning(const AppState& state, QPushButton* button) {
  return [&state, button] {
    if (!state.RunInProgress()) button->click();
  };
}

}  // namespace

FilterPage::FilterPage(AppState& state, QWidget* parent)
    : Page("TabSheet2", QStringLiteral("Filter"), parent), state_(state) {
  setFont(Fonts().normal);

  auto* panel = new Panel(this);
  panel->setObjectName(QStringLiteral("Panel2"));
  panel->setGeometry(0, 0, 856, 105);
  for (size_t i = 0; i < kFilterCriteria.size(); ++i)
    selectors_[i] = MakeLabelledSelector(panel, kSelectorPlaces[i], font());

  b_filter_ = MakeFilterButton(panel);
  QLabel* found = MakeLabel(panel, "Label7", QStringLiteral("Records found: "), 104, 74, font());
  l_filtr_ = MakeLabel(panel, "L_Filtr", QStringLiteral("00000000"), 184, 74, font());
  LabelCounter(found, l_filtr_);

  b_save_ = new QPushButton(QStringLiteral("Save found records to file . . ."), panel);
  b_save_->setObjectName(QStringLiteral("B_Save"));
  b_save_->setGeometry(336, 66, 209, 31);

  m_filtr_ = new Memo(this);
  m_filtr_->setObjectName(QStringLiteral("M_Filtr"));
  m_filtr_->setAccessibleName(QStringLiteral("Records found"));
  m_filtr_->setGeometry(0, 105, 856, 456);
  OfferSaveAs(state_, *m_filtr_);

  // Reading order.
  std::vector<QWidget*> tab_order(selectors_.begin(), selectors_.end());
  tab_order.insert(tab_order.end(), {b_filter_, b_save_, m_filtr_});
  SetTabOrder(tab_order);

  Services& services = state_.services;
  connect(b_filter_, &QPushButton::clicked, this,
          GuardedSlot(services, this, [this] { B_FilterClick(); }));
  connect(b_save_, &QPushButton::clicked, this,
          GuardedSlot(services, this, [this] { B_SaveClick(); }));
  connect(C_CardName(), &QComboBox::activated, this,
          GuardedSlot(services, this, [this] { C_CardNameChange(); }));

  for (DropDownList* list : selectors_)
    new EnterInSelector(list, services, PressUnlessRunning(state_, b_filter_));
  AddShortcut(this, {QKeySequence(Qt::Key_F5)}, Qt::WidgetWithChildrenShortcut, services,
              [this] { StartRun(); });
  AddShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_S)}, Qt::WidgetWithChildrenShortcut, services,
              PressUnlessRunning(state_, b_save_));
  AddShortcut(this, {QKeySequence(Qt::Key_Escape)}, Qt::WidgetWithChildrenShortcut, services,
              [this] { StopRun(); });
}

QWidget* FilterPage::OpeningFocus() const {
  return C_CardName();
}

void FilterPage::B_FilterClick() {
  if (filter_running_) return;  // the run in progress goes on; a second one starts nothing
  RunScope run(state_, filter_running_);
  RunFilter(*m_filtr_);
}

void FilterPage::StopFilter() {
  if (filter_running_) stop_filter_ = true;
}

void FilterPage::StartRun() {
  if (!state_.RunInProgress()) b_filter_->click();
}

void FilterPage::StopRun() {
  StopFilter();
}

void FilterPage::C_CardNameChange() {
  RefreshTypeLists();
}

void FilterPage::RunFilter(Memo& memo) {
  HourglassCursor hourglass;
  stop_filter_ = false;
  memo.Clear();
  PumpMessages();
  if (stop_filter_) return;
  const MemoUpdate update(memo);

  // The selectors change only while events are handled, so the texts are read again after
  // every pump that handled events.
  FilterCriteria criteria = Criteria();
  // The records of an eight-digit table follow the record of their prefix; the scan widens to
  // the table's prefixes.
  const EightDigitTable& table = state_.Table();
  int64_t position =
      table.Empty() ? state_.Store().LowestBin() : FirstScanValue(state_.Store(), table);
  const int64_t last =
      table.Empty() ? state_.Store().HighestBin() : LastScanValue(state_.Store(), table);
  for (;;) {
    const std::vector<std::string> lines =
        SearchFilterWithTable(state_.Store(), table, state_.brands, &position, last, criteria);
    if (lines.empty()) break;
    for (const std::string& line : lines)
      memo.Add(line);
    if (PumpMessagesThrottled()) {
      if (stop_filter_) break;
      criteria = Criteria();
    }
  }
}

std::string FilterPage::SearchFilter(int64_t* position, int64_t last,
                                     const FilterCriteria& criteria) const {
  return dravello::SearchFilter(state_.Store(), state_.brands, position, last, criteria);
}

FilterCriteria FilterPage::Criteria() const {
  FilterCriteria criteria;
  for (size_t i = 0; i < kFilterCriteria.size(); ++i)
    criteria.*kFilterCriteria[i].text = selectors_[i]->Text();
  return criteria;
}

void FilterPage::RefreshTypeLists() {
  if (!state_.loaded_flag) return;
  const uint64_t generation = ++refresh_generation_;
  C_Type1()->Clear();
  C_Type1()->Add(kAllEntry);
  C_Type2()->Clear();
  C_Type2()->Add(kAllEntry);
  const std::string brand = C_CardName()->Text();
  // Events are handled during the walk; the database stays alive for it if an open replaces it.
  const std::shared_ptr<const BinDatabase> database = state_.database;
  const TypeLists lists = CollectTypeLists(database->Store(), database->Table(), brand,
                                           [] { PumpMessagesThrottled(); });
  // A brand picked during the pumps has rebuilt the lists already; this older result is stale.
  if (generation != refresh_generation_) return;
  C_Type1()->Clear();
  C_Type1()->AddEntries(lists.type1);
  C_Type2()->Clear();
  C_Type2()->AddEntries(lists.type2);
  C_Type1()->SelectText(kAllEntry);
  C_Type2()->SelectText(kAllEntry);
}

void FilterPage::B_SaveClick() {
  SaveMemoAs(state_, window(), *m_filtr_);
}

void FilterPage::ClearSelectors(bool first_run) {
  for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
    selectors_[i]->Clear();
    if (first_run || kFilterCriteria[i].source != ListSource::kRecords)
      selectors_[i]->Add(kAllEntry);
  }
}

void FilterPage::RefillSelectors(const SelectorLists& lists) {
  ++refresh_generation_;  // a rebuild of the type lists going on is stale now
  for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
    selectors_[i]->Clear();
    selectors_[i]->AddEntries(lists[i]);
    selectors_[i]->SelectText(kAllEntry);
  }
}

void FilterPage::DatabaseReplaced() {
  m_filtr_->Clear();
}

std::vector<QString> FilterPage::FillSelectors(IniFile& ini, bool first_run) {
  std::vector<QString> refused;
  for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
    const FilterCriterion& c = kFilterCriteria[i];
    if (c.source == ListSource::kBuiltIn) selectors_[i]->AddEntries(c.built_in());
    if (c.source == ListSource::kRecords && first_run) WriteList(ini, c.keys, *selectors_[i]);
  }
  if (!first_run) ReadLists(ini, selectors_, &refused);
  for (DropDownList* list : selectors_)
    list->SelectText(kAllEntry);
  return refused;
}

void FilterPage::RefreshCounters() {
  bool chosen = false;
  for (const DropDownList* list : selectors_)
    chosen |= list->ItemIndex() > 0;
  b_filter_->setEnabled(chosen);
  SetCounter(l_filtr_, m_filtr_->Count());
}

}  // namespace dravello
