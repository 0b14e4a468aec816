#include "app/pages/bin_database_page.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <optional>
#include <string>

#include "app/controls/file_name.h"
#include "app/controls/frames.h"
#include "app/controls/labels.h"
#include "app/controls/memo/memo.h"
#include "app/pages/bin_list_import.h"
#include "app/pages/database_host.h"
#include "app/pages/memo_save.h"
#include "app/platform/keyboard.h"
#include "app/platform/look.h"
#include "app/platform/services.h"
#include "import/importer.h"

namespace dravello {
namespace {

// The two buttons stand at the right end of the counter row, ending with M_Bin.
constexpr int kButtonTop = 7;
constexpr int kButtonWidth = 126;
constexpr int kButtonHeight = 24;
constexpr int kOpenLeft = 592;
// 726 + 126 = 852, the right edge of M_Bin; 592 + 126 = 718 leaves a gap of 8 before this button.
// A new button width needs new left values.
constexpr int kImportLeft = 726;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(caption);
  button->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
  return button;
}

}  // namespace

BinDatabasePage::BinDatabasePage(AppState& state, DatabaseHost& host, QWidget* parent)
    : Page("TabSheet1", QStringLiteral("BIN Database"), parent), state_(state), host_(host) {
  setFont(Fonts().normal);
  auto* bevel = new TopLineBevel(this);
  bevel->setObjectName(QStringLiteral("Bevel2"));
  bevel->setGeometry(0, 0, 856, 5);
  QLabel* caption =
      MakeLabel(this, "Label6", QStringLiteral("Records in BIN Database:"), 310, 12, font());
  // 124 is a minimum: a caption already 140 wide stays at 140, one of 110 grows.
  caption->resize(std::max(caption->width(), 124), 13);
  l_bin_ = MakeLabel(this, "L_Bin", QStringLiteral("000000"), 444, 12, font());
  l_bin_->resize(std::max(l_bin_->width(), 36), 13);
  LabelCounter(caption, l_bin_);
  b_open_ = MakeButton(this, "B_Open", QStringLiteral("Open Database..."), kOpenLeft);
  b_import_ = MakeButton(this, "B_Import", QStringLiteral("Import BIN List..."), kImportLeft);
  m_bin_ = new Memo(this);
  m_bin_->setObjectName(QStringLiteral("M_Bin"));
  m_bin_->setAccessibleName(Caption());
  m_bin_->setGeometry(0, 40, 852, 521);
  OfferSaveAs(state, *m_bin_);

  // Reading order: the counter row, then the lines.
  SetTabOrder({b_open_, b_import_, m_bin_});

  Services& services = state_.services;
  connect(b_open_, &QPushButton::clicked, this,
          GuardedSlot(services, this, [this] { B_OpenClick(); }));
  connect(b_import_, &QPushButton::clicked, this,
          GuardedSlot(services, this, [this] { B_ImportClick(); }));
  // The same two on M_Bin's context menu, with their keys shown.
  const std::pair<QPushButton*, QKeySequence> commands[] = {
      {b_open_, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {b_import_, QKeySequence(Qt::CTRL | Qt::Key_I)}};
  for (const auto& [button, key] : commands) {
    // The key is only text after the tab, which Qt menus show in the shortcut column. Setting it
    // on the action as well would compete with the AddShortcut below.
    auto* action = new QAction(
        button->text() + QLatin1Char('\t') + key.toString(QKeySequence::NativeText), this);
    action->setObjectName(button->objectName() + QStringLiteral("Item"));
    connect(action, &QAction::triggered, button, &QPushButton::click);
    m_bin_->AddContextMenuAction(action);
    // A key presses its button as a click would; while a run is going on it does nothing.
    AddShortcut(this, {key}, Qt::WidgetWithChildrenShortcut, services, [this, button] {
      if (!state_.RunInProgress()) button->click();
    });
  }
}

QWidget* BinDatabasePage::OpeningFocus() const {
  return m_bin_;
}

void BinDatabasePage::RefreshCounters() {
  SetCounter(l_bin_, m_bin_->Count());
}

// state_.database must already hold the new database when this is called.
void BinDatabasePage::DatabaseReplaced() {
  m_bin_->ShowLines(state_.database->Lines());
}

void BinDatabasePage::B_OpenClick() {
  // Refused before the dialog appears, so that no second load is asked for while one is going on.
  if (state_.load_in_progress) return;
  const std::optional<QString> name = state_.services.ChooseOpenFile(
      window(), OpenFileRequest{state_.program_dir, QString::fromLatin1(kDatabaseFileFilter)});
  if (!name || name->isEmpty()) return;
  host_.OpenDatabase(*name);
}

void BinDatabasePage::B_ImportClick() {
  if (state_.load_in_progress) return;
  const std::optional<QString> list = state_.services.ChooseOpenFile(
      window(), OpenFileRequest{state_.program_dir, QString::fromLatin1(kBinListFileFilter)});
  if (!list || list->isEmpty()) return;

  SaveFileRequest request;
  request.directory = state_.program_dir;
  request.filter = QString::fromLatin1(kDatabaseFileFilter);
  request.default_suffix = QStringLiteral("csv");
  request.confirm_overwrite = true;
  // completeBaseName cuts at the last dot only: "list.v2.csv" is offered as "list.v2-bins.csv".
  request.file_name = QFileInfo(*list).completeBaseName() + QStringLiteral("-bins.csv");
  const std::optional<QString> database = state_.services.ChooseSaveFile(window(), request);
  if (!database || database->isEmpty()) return;

  // Filled by the lambda through a reference, so the host must finish the work before it returns.
  // When the import throws, the summary message and the open below are skipped.
  importer::ImportSummary summary;
  host_.RunBehindWaitWindow(
      [&] { summary = ImportBinListFile(FileSystemName(*list), FileSystemName(*database)); });
  state_.services.ShowMessage(window(),
                              QString::fromStdString(importer::SummaryText(summary)).trimmed());
  // Comes last: should this load fail, the new file stays on disk and the loaded database remains
  // in use.
  host_.OpenDatabase(*database);
}

}  // namespace dravello
