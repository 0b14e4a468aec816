#include "app/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <optional>
#include <vector>

#include "app/controls/ansi_text.h"
#include "app/controls/drop_down_list.h"
#include "app/controls/hyperlink_label.h"
#include "app/controls/memo.h"
#include "app/pages/about_page.h"
#include "app/pages/bin_database_page.h"
#include "app/pages/bulk_lookup_page.h"
#include "app/pages/filter_page.h"
#include "app/platform/ini_file.h"
#include "app/platform/look.h"
#include "app/wait_form.h"
#include "data/bin_loader.h"
#include "data/filter.h"
#include "data/tables/iso_countries.h"

namespace dravello {
namespace {

constexpr char kConfigName[] = "Dravello.ini";
constexpr char kDefaultDatabase[] = "bins_iso_5_0.csv";
constexpr char kDemoDatabase[] = "bins_iso_demo.csv";
constexpr char kMissingDatabase[] =
    "BIN database files must be in the same directory with Dravello.exe!";

// One selector list of the configuration file.
struct ListKeys {
  const char* section;
  const char* count_key;
  const char* prefix;
};
constexpr ListKeys kBrandKeys{"BRANDS", "NumOfBrands", "Brand"};
constexpr ListKeys kType1Keys{"TYPE1", "NumOfTypes", "Type"};
constexpr ListKeys kType2Keys{"TYPE2", "NumOfTypes", "Type"};

// Adds the entries of a list to `list`. A count above kMaxListCount adds none and leaves its
// message in *refused, to be shown once the load is done.
void ReadList(const IniFile& ini, const ListKeys& keys, DropDownList& list,
              std::vector<QString>* refused) {
  int64_t count = 0;
  try {
    count = ini.ReadCount(keys.section, keys.count_key);
  } catch (const IniCountError&) {
    refused->push_back(ErrorText(std::current_exception()));
    return;
  }
  for (int64_t i = 1; i <= count; ++i) {  // 64 bits: a count of INT32_MAX must not wrap
    list.Add(ini.ReadString(keys.section, keys.prefix + std::to_string(i), "??"));
  }
}

void WriteList(IniFile& ini, const ListKeys& keys, const DropDownList& list) {
  ini.WriteInteger(keys.section, keys.count_key, list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    ini.WriteString(keys.section, keys.prefix + std::to_string(i + 1), list.Entry(i));
  }
}

std::string FileSystemName(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// True when the directory holds an entry of that name of any kind: file (hidden, read-only or
// not), directory, or link, even a dangling one.
bool EntryExists(const QString& path) {
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

QString WithoutTrailingSeparator(QString dir) {
  dir = QDir::fromNativeSeparators(dir);
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
    dir.chop(1);
  return dir;
}

void SetCount(QLabel* label, size_t count) {
  label->setText(QString::number(count));
  label->adjustSize();
}

// The wait window and the hourglass while the start-up load runs; both go when it ends, also by
// an error.
class LoadScreen {
 public:
  LoadScreen(TWaitForm& wait_form, const QWidget& owner) : wait_form_(wait_form) {
    wait_form_.ShowCentredOver(owner);
    hourglass_.emplace();
  }
  ~LoadScreen() { End(); }
  void End() {
    hourglass_.reset();
    wait_form_.hide();
  }
  LoadScreen(const LoadScreen&) = delete;
  LoadScreen& operator=(const LoadScreen&) = delete;

 private:
  TWaitForm& wait_form_;
  std::optional<HourglassCursor> hourglass_;
};

}  // namespace

TForm1::TForm1(Services& services, const QString& program_dir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      state_{services, store_, BuildBrandIndex(), WithoutTrailingSeparator(program_dir)},
      wait_form_(std::make_unique<TWaitForm>()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Dravello Database"));
  setFixedSize(864, 594);
  setFont(Fonts().normal);
  BuildPages();
  WireSignals();
  if (const QScreen* s = screen()) {
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  timer1_->start();
}

TForm1::~TForm1() = default;

void TForm1::BuildPages() {
  page_control_ = new QTabWidget(this);
  page_control_->setObjectName(QStringLiteral("PageControl1"));
  page_control_->setGeometry(0, 0, 864, 594);
  page_control_->setFont(Fonts().bold);
  page_control_->setDocumentMode(true);
  page_control_->setStyleSheet(QStringLiteral(
      "QTabWidget::pane { border: 0px; margin: 0px 4px 4px 4px; }"
      "QTabBar::tab { font-weight: bold; padding: 3px 10px; margin: 3px 2px 2px 2px;"
      " border: 1px solid transparent; background: palette(window); }"
      "QTabBar::tab:selected { border-color: palette(dark) palette(light) palette(light)"
      " palette(dark); background: palette(midlight); }"
      "QTabBar::tab:hover:!selected { border-color: palette(light) palette(dark) palette(dark)"
      " palette(light); }"));

  bin_page_ = new BinDatabasePage();
  filter_page_ = new FilterPage(state_);
  bulk_page_ = new BulkLookupPage(state_);
  about_page_ = new AboutPage();
  page_control_->addTab(bin_page_, QStringLiteral("BIN Database"));
  page_control_->addTab(filter_page_, QStringLiteral("Filter"));
  page_control_->addTab(bulk_page_, QStringLiteral("Bulk Lookup"));
  page_control_->addTab(about_page_, QStringLiteral("About Dravello"));
  page_control_->setCurrentIndex(0);

  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(400);
}

void TForm1::WireSignals() {
  Services& services = state_.services;
  auto guarded = [this, &services](auto handler) {
    return [this, &services, handler] { RunGuarded(services, this, handler); };
  };
  FilterPage* filter = filter_page_;
  BulkLookupPage* bulk = bulk_page_;

  connect(timer1_, &QTimer::timeout, this, guarded([this] { Timer1Timer(); }));
  connect(filter->B_Filter(), &QPushButton::clicked, this,
          guarded([filter] { filter->B_FilterClick(); }));
  connect(filter->B_Save(), &QPushButton::clicked, this,
          guarded([filter] { filter->B_SaveClick(); }));
  connect(filter->C_CardName(), &QComboBox::activated, this,
          guarded([filter] { filter->C_CardNameChange(); }));
  connect(bulk->B_Lookup(), &QPushButton::clicked, this,
          guarded([bulk] { bulk->B_LookupClick(); }));
  connect(bulk->B_ClearAll(), &QPushButton::clicked, this,
          guarded([bulk] { bulk->B_ClearAllClick(); }));
  const THyperLabel::Opener opener = [&services](const QString& url) { services.OpenUrl(url); };
  about_page_->HyperLabel1()->SetOpener(opener);
  about_page_->HyperLabel2()->SetOpener(opener);
}

void TForm1::Timer1Timer() {
  if (exiting_) return;
  PumpMessages();
  ++tick_count_;
  if (tick_count_ == 1) StartupLoad();
  if (exiting_) return;
  PumpMessages();

  FilterPage& f = *filter_page_;
  f.B_Filter()->setEnabled(f.C_Type1()->ItemIndex() > 0 || f.C_Type2()->ItemIndex() > 0 ||
                           f.C_CardName()->ItemIndex() > 0 || f.C_Country()->ItemIndex() > 0);
  SetCount(bin_page_->L_Bin(), bin_page_->M_Bin()->Count());
  SetCount(f.L_Filtr(), f.M_Filtr()->Count());
  SetCount(bulk_page_->L_BulkFound(), bulk_page_->M_Found()->Count());
  SetCount(bulk_page_->L_BulkNotFound(), bulk_page_->M_NotFound()->Count());
}

QString TForm1::ProgramPath(const std::string& name) const {
  QString relative = AnsiToQString(name);
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString path = state_.program_dir;
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path + relative;
}

void TForm1::StartupLoad() {
  FilterPage& f = *filter_page_;
  // Program directory, configuration, database name. A first run writes the name at once.
  const QString config_path = ProgramPath(kConfigName);
  config_existed_ = QFileInfo(config_path).isFile();
  ini_ = std::make_unique<IniFile>(FileSystemName(config_path));
  if (config_existed_) {
    database_name_ = ini_->ReadString("BASE", "Korvessa", kDefaultDatabase);
  } else {
    database_name_ = kDemoDatabase;
    ini_->WriteString("BASE", "Korvessa", database_name_);
  }

  // Wait window and hourglass.
  LoadScreen load_screen(*wait_form_, *this);
  PumpMessages();
  // An empty store.
  store_.SetLowestBin(1'000'000);
  store_.SetHighestBin(0);
  PumpMessages();
  store_.FreeAllRecords();
  PumpMessages();
  // Empty selectors.
  for (DropDownList* list : {f.C_CardName(), f.C_Type1(), f.C_Type2()}) {
    list->Clear();
    if (!config_existed_) list->Add(kAllEntry);
  }
  f.C_Country()->Clear();
  f.C_Country()->Add(kAllEntry);
  PumpMessages();

  // The database must be there.
  const QString database_path = ProgramPath(database_name_);
  if (!EntryExists(database_path)) {
    load_screen.End();
    state_.services.ShowMessage(this, QString::fromLatin1(kMissingDatabase));
    exiting_ = true;
    timer1_->stop();
    close();
    state_.services.Exit(0);
    return;
  }
  PumpMessages();

  // No events are handled while the file loads.
  LoadBinFile(FileSystemName(database_path), *bin_page_->M_Bin(), store_);

  // The countries in table order.
  for (const TypeIsoRecord& row : IsoCountries)
    f.C_Country()->Add(row.CountryName);

  // Brand and type lists from, or on a first run into, the configuration.
  std::vector<QString> refused_counts;
  if (config_existed_) {
    ReadList(*ini_, kBrandKeys, *f.C_CardName(), &refused_counts);
    ReadList(*ini_, kType1Keys, *f.C_Type1(), &refused_counts);
    ReadList(*ini_, kType2Keys, *f.C_Type2(), &refused_counts);
  } else {
    WriteList(*ini_, kBrandKeys, *f.C_CardName());
    WriteList(*ini_, kType1Keys, *f.C_Type1());
    WriteList(*ini_, kType2Keys, *f.C_Type2());
  }

  // "All" selected where present; ready.
  for (DropDownList* list : {f.C_CardName(), f.C_Type1(), f.C_Type2(), f.C_Country()}) {
    list->SelectText(kAllEntry);
  }
  state_.loaded_flag = true;
  load_screen.End();
  ini_->UpdateFile();
  for (const QString& text : refused_counts)
    state_.services.ShowMessage(this, text);
}

}  // namespace dravello
