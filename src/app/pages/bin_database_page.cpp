#include "app/pages/bin_database_page.h"

#include <QLabel>

#include "app/controls/memo/memo.h"
#include "app/platform/look.h"
#include "app/platform/memo_save.h"

namespace dravello {

BinDatabasePage::BinDatabasePage(AppState& state, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet1"));
  setFont(Fonts().normal);
  auto* bevel = new TopLineBevel(this);
  bevel->setObjectName(QStringLiteral("Bevel2"));
  bevel->setGeometry(0, 0, 856, 5);
  QLabel* caption =
      MakeLabel(this, "Label6", QStringLiteral("Records in BIN Database:"), 310, 12, font());
  caption->resize(std::max(caption->width(), 124), 13);
  l_bin_ = MakeLabel(this, "L_Bin", QStringLiteral("000000"), 444, 12, font());
  l_bin_->resize(std::max(l_bin_->width(), 36), 13);
  LabelCounter(caption, l_bin_);
  m_bin_ = new Memo(this);
  m_bin_->setObjectName(QStringLiteral("M_Bin"));
  m_bin_->setAccessibleName(QStringLiteral("BIN Database"));  // the page's caption
  m_bin_->setGeometry(0, 40, 852, 521);
  OfferSaveAs(state, *m_bin_);
}

QWidget* BinDatabasePage::OpeningFocus() const {
  return m_bin_;
}

void BinDatabasePage::RefreshCounters() {
  SetCounter(l_bin_, m_bin_->Count());
}

}  // namespace dravello
