#include "app/pages/filter_page.h"

#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "app/controls/memo.h"
#include "app/controls/drop_down_list.h"
#include "app/platform/look.h"
#include "data/filter.h"
#include "data/type_lists.h"

namespace dravello {
namespace {

DropDownList* MakeSelector(QWidget* parent, const char* name, bool sorted, int left, int width) {
  auto* list = new DropDownList(sorted, parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setGeometry(left, 34, width, 21);
  list->Add("Any");
  list->SetItemIndex(0);
  return list;
}

// The four criterion texts, held while a run uses them.
struct CriterionTexts {
  std::string brand, type1, type2, country;

  FilterCriteria View() const { return FilterCriteria{brand, type1, type2, country}; }
};

// Clears a flag when the scope ends, however it ends.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

FilterPage::FilterPage(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("TabSheet2"));
  setFont(Fonts().normal);

  auto* panel = new Panel(this);
  panel->setObjectName(QStringLiteral("Panel2"));
  panel->setGeometry(0, 0, 856, 105);
  MakeLabel(panel, "Label2", QStringLiteral("Card Brand"), 8, 10, font());
  MakeLabel(panel, "Label3", QStringLiteral("Card Type 1"), 180, 10, font());
  MakeLabel(panel, "Label4", QStringLiteral("Card Type 2"), 335, 10, font());
  MakeLabel(panel, "Label5", QStringLiteral("Country"), 540, 10, font());
  c_card_name_ = MakeSelector(panel, "C_CardName", true, 7, 154);
  c_type1_ = MakeSelector(panel, "C_Type1", true, 179, 133);
  c_type2_ = MakeSelector(panel, "C_Type2", true, 335, 182);
  c_country_ = MakeSelector(panel, "C_Country", false, 540, 301);

  b_filter_ = new QPushButton(QStringLiteral("Filter!"), panel);
  b_filter_->setObjectName(QStringLiteral("B_Filter"));
  b_filter_->setFont(Fonts().filter_button);
  QPalette red = b_filter_->palette();
  red.setColor(QPalette::ButtonText, Qt::red);
  b_filter_->setPalette(red);
  b_filter_->setGeometry(8, 66, 77, 31);

  MakeLabel(panel, "Label7", QStringLiteral("Records found: "), 104, 74, font());
  l_filtr_ = MakeLabel(panel, "L_Filtr", QStringLiteral("00000000"), 184, 74, font());

  b_save_ = new QPushButton(QStringLiteral("Save found records to file . . ."), panel);
  b_save_->setObjectName(QStringLiteral("B_Save"));
  b_save_->setGeometry(336, 66, 209, 31);

  m_filtr_ = new Memo(this);
  m_filtr_->setObjectName(QStringLiteral("M_Filtr"));
  m_filtr_->setGeometry(0, 105, 856, 456);
}

void FilterPage::B_FilterClick() {
  if (filter_running_) return;  // the run in progress goes on; a second one starts nothing
  FlagScope running(filter_running_);
  RunFilter(*m_filtr_);
}

void FilterPage::C_CardNameChange() {
  RefreshTypeLists();
}

void FilterPage::RunFilter(Memo& memo) {
  HourglassCursor hourglass;
  memo.Clear();
  PumpMessages();
  memo.BeginUpdate();
  struct EndUpdate {
    Memo& memo;
    ~EndUpdate() { memo.EndUpdate(); }
  } end_update{memo};

  auto read = [this] {
    return CriterionTexts{c_card_name_->Text(), c_type1_->Text(), c_type2_->Text(),
                          c_country_->Text()};
  };
  // The selectors change only while events are handled, so the texts are read again after
  // every pump that handled events.
  CriterionTexts criteria = read();
  int64_t position = state_.store.LowestBin();
  for (;;) {
    const std::string line = SearchFilter(&position, state_.store.HighestBin(), criteria.brand,
                                          criteria.type1, criteria.type2, criteria.country);
    if (line.empty()) break;
    memo.Add(line);
    if (PumpMessagesThrottled()) criteria = read();
  }
}

std::string FilterPage::SearchFilter(int64_t* position, int64_t last, std::string_view brand,
                                     std::string_view type1, std::string_view type2,
                                     std::string_view country) const {
  return dravello::SearchFilter(state_.store, state_.brands, position, last,
                                FilterCriteria{brand, type1, type2, country});
}

void FilterPage::RefreshTypeLists() {
  if (!state_.loaded_flag) return;
  const uint64_t generation = ++refresh_generation_;
  c_type1_->Clear();
  c_type1_->Add(kAllEntry);
  c_type2_->Clear();
  c_type2_->Add(kAllEntry);
  const std::string brand = c_card_name_->Text();
  const TypeLists lists = CollectTypeLists(state_.store, brand, [] { PumpMessagesThrottled(); });
  // A brand picked during the pumps has rebuilt the lists already; this older result is stale.
  if (generation != refresh_generation_) return;
  c_type1_->Clear();
  for (const std::string& entry : lists.type1)
    c_type1_->Add(entry);
  c_type2_->Clear();
  for (const std::string& entry : lists.type2)
    c_type2_->Add(entry);
  c_type1_->SelectText(kAllEntry);
  c_type2_->SelectText(kAllEntry);
}

void FilterPage::B_SaveClick() {
  if (m_filtr_->Count() == 0) {
    state_.services.ShowMessage(window(), QStringLiteral("Nothing to save!"));
    return;
  }
  SaveFileRequest request;
  request.directory = state_.program_dir;
  request.filter = QStringLiteral("*.csv");
  request.default_suffix = QStringLiteral("csv");
  request.confirm_overwrite = true;
  const std::optional<QString> name = state_.services.ChooseSaveFile(window(), request);
  if (!name || name->isEmpty()) return;
  m_filtr_->SaveToFile(QFile::encodeName(*name).toStdString());
}

}  // namespace dravello
