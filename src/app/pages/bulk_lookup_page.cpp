#include "app/pages/bulk_lookup_page.h"

#include <QLabel>
#include <QPushButton>
#include <string>

#include "app/controls/frames.h"
#include "app/controls/labels.h"
#include "app/controls/memo/memo.h"
#include "app/pages/csv_enrich_file.h"
#include "app/pages/memo_save.h"
#include "app/platform/keyboard.h"
#include "app/platform/look.h"
#include "app/platform/services.h"
#include "data/bulk_lookup.h"
#include "data/display_list.h"
#include "data/result_line.h"

namespace dravello {
namespace {

Memo* MakeMemo(QWidget* parent, const char* name, const QString& accessible_name, int left, int top,
               int width, int height) {
  auto* memo = new Memo(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setAccessibleName(accessible_name);
  memo->setGeometry(left, top, width, height);
  memo->Add("");
  return memo;
}

// Holds the output memos' repainting between pumps; at a pump they show what has arrived.
class OutputBatch {
 public:
  OutputBatch(Memo& a, Memo& b) : a_(a), b_(b) { Begin(); }
  ~OutputBatch() { End(); }
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // The hold is lifted before the events run, since painting and handlers such as "Clear All"
  // arrive with them; it is then taken again, so each Begin keeps its End.
  void Pump() {
    End();
    PumpMessages();
    Begin();
  }

 private:
  void Begin() {
    a_.BeginUpdate();
    b_.BeginUpdate();
  }
  void End() {
    a_.EndUpdate();
    b_.EndUpdate();
  }
  Memo& a_;
  Memo& b_;
};

}  // namespace

BulkLookupPage::BulkLookupPage(AppState& state, QWidget* parent)
    : Page("TabSheet3", QStringLiteral("Bulk Lookup"), parent), state_(state) {
  setFont(Fonts().normal);
  auto* bevel = new TopLineBevel(this);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setGeometry(0, 0, 856, 9);
  QLabel* input =
      MakeLabel(this, "Label8", QStringLiteral("Print or paste BINs below"), 6, 8, font());
  QLabel* hint = MakeLabel(
      this, "Label12", QStringLiteral("All characters after 6th will be ignored"), 7, 26, font());
  m_lookup_ = MakeMemo(this, "M_Lookup", input->text(), 4, 48, 209, 513);
  m_lookup_->setAccessibleDescription(hint->text());
  input->setBuddy(m_lookup_);

  b_lookup_ = new QPushButton(QStringLiteral("Lookup!"), this);
  b_lookup_->setObjectName(QStringLiteral("B_Lookup"));
  b_lookup_->setFont(Fonts().bold_large);
  b_lookup_->setGeometry(230, 10, 135, 30);

  QLabel* found = MakeLabel(this, "Label9", QStringLiteral("Found BIN records:"), 698, 19, font());
  l_bulk_found_ = MakeLabel(this, "L_BulkFound", QStringLiteral("0"), 804, 19, font());
  LabelCounter(found, l_bulk_found_);
  m_found_ = MakeMemo(this, "M_Found", QStringLiteral("Found BIN records"), 230, 48, 621, 233);

  b_clear_all_ = new QPushButton(QStringLiteral("Clear All"), this);
  b_clear_all_->setObjectName(QStringLiteral("B_ClearAll"));
  b_clear_all_->setGeometry(230, 288, 169, 25);

  QLabel* not_found =
      MakeLabel(this, "Label10", QStringLiteral("Not found BIN records:"), 698, 294, font());
  l_bulk_not_found_ = MakeLabel(this, "L_BulkNotFound", QStringLiteral("0"), 811, 294, font());
  LabelCounter(not_found, l_bulk_not_found_);
  m_not_found_ =
      MakeMemo(this, "M_NotFound", QStringLiteral("Not found BIN records"), 230, 320, 621, 241);

  // Reading order: the input column, then the results column from the top.
  SetTabOrder({m_lookup_, b_lookup_, m_found_, b_clear_all_, m_not_found_});

  Services& services = state_.services;
  for (Memo* memo : {m_lookup_, m_found_, m_not_found_})
    OfferSaveAs(state_, *memo);
  OfferEnrichCsv(state_, *m_lookup_, this);
  m_lookup_->SetFileDropHandler([this](const std::string& path) {
    RunGuarded(state_.services, window(), [&] { DropFile(path); });
  });
  connect(b_lookup_, &QPushButton::clicked, this,
          GuardedSlot(services, this, [this] { B_LookupClick(); }));
  connect(b_clear_all_, &QPushButton::clicked, this,
          GuardedSlot(services, this, [this] { B_ClearAllClick(); }));
  const QList<QKeySequence> lookup = {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                      QKeySequence(Qt::CTRL | Qt::Key_Enter),
                                      QKeySequence(Qt::Key_F5)};
  AddShortcut(this, lookup, Qt::WidgetWithChildrenShortcut, services, [this] { StartRun(); });
  AddShortcut(this, {QKeySequence(Qt::Key_Escape)}, Qt::WidgetWithChildrenShortcut, services,
              [this] { StopRun(); });
}

QWidget* BulkLookupPage::OpeningFocus() const {
  return m_lookup_;
}

void BulkLookupPage::B_LookupClick() {
  if (lookup_running_) return;  // the lookup in progress goes on
  RunScope run(state_, lookup_running_);
  // Reset only after the check above: a click refused during a lookup must not undo a stop
  // requested in the same pump.
  stop_lookup_ = false;

  m_found_->Clear();
  m_not_found_->Clear();
  // Fixed at the start: if 1000 lines grow to 1500 meanwhile, the lookup still ends after 1000; if
  // they are cut to 10 while i is 400, it ends at once.
  const size_t count = m_lookup_->Count();
  OutputBatch batch(*m_found_, *m_not_found_);
  std::string line_out;
  for (size_t i = 0; i < count; ++i) {
    if (PumpDue()) batch.Pump();
    // "Clear All" or Esc stops the lookup; an input shortened while events ran ends it too.
    if (stop_lookup_ || i >= m_lookup_->Count()) break;
    // Fetched after the pump, since events may change the memo's text or replace the database; the
    // view and match.record are used up before the next pump.
    const std::string_view line = m_lookup_->Line(i);
    const BulkMatch match = MatchBulkLine(state_.Store(), line);
    if (match.outcome == BulkOutcome::kFound) {
      // AppendRecordLine adds to the string, so without this the earlier records would come along.
      line_out.clear();
      AppendRecordLine(*match.record, state_.brands, &line_out);
      m_found_->Add(line_out);
    } else if (match.outcome == BulkOutcome::kNotFound) {
      // Repeated lines are not merged: a key that is not in the database and was entered three
      // times appears three times.
      m_not_found_->Add(line);
    }
  }
}

void BulkLookupPage::B_ClearAllClick() {
  stop_lookup_ = true;
  m_lookup_->Clear();
  m_found_->Clear();
  m_not_found_->Clear();
}

void BulkLookupPage::StopLookup() {
  if (lookup_running_) stop_lookup_ = true;
}

void BulkLookupPage::StartRun() {
  // Looks at the runs of all pages, while B_LookupClick checks only this page's flag.
  if (!state_.RunInProgress()) b_lookup_->click();
}

void BulkLookupPage::StopRun() {
  StopLookup();
}

void BulkLookupPage::DropFile(const std::string& path) {
  // The whole file is read before SetText is called, so a failed read cannot leave the input half
  // replaced.
  m_lookup_->SetText(ReadFileBytes(path));
}

void BulkLookupPage::DatabaseReplaced() {
  // These results came from the old database; the input that stays can be looked up again in the
  // new one.
  m_found_->Clear();
  m_not_found_->Clear();
}

void BulkLookupPage::RefreshCounters() {
  SetCounter(l_bulk_found_, m_found_->Count());
  SetCounter(l_bulk_not_found_, m_not_found_->Count());
}

}  // namespace dravello
