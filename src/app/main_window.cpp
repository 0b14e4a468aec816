#include "app/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/controls/ansi_text.h"
#include "app/controls/drop_down_list.h"
#include "app/controls/file_name.h"
#include "app/controls/hyperlink_label.h"
#include "app/controls/memo/memo.h"
#include "app/pages/about_page.h"
#include "app/pages/bin_database_page.h"
#include "app/pages/bulk_lookup_page.h"
#include "app/pages/filter_page.h"
#include "app/pages/page.h"
#include "app/platform/data_folder.h"
#include "app/platform/keyboard.h"
#include "app/platform/look.h"
#include "app/wait_form.h"
#include "base/errors.h"
#include "base/own_file.h"
#include "config/ini_file.h"
#include "data/bin_database.h"
#include "data/criteria.h"
#include "data/filter.h"
#include "data/selector_lists.h"
#include "data/tables/iso_countries.h"

namespace dravello {
namespace {

constexpr char kMissingDatabase[] =
    "BIN database files must be in the same directory with Dravello.exe!";

// True when the directory holds an entry of that name of any kind: file (hidden, read-only or
// not), directory, or link, even a dangling one.
bool EntryExists(const std::string& path) {
  const QFileInfo info(FromFileSystemName(path));
  return info.exists() || info.isSymLink();
}

bool IsRegularFile(const std::string& path) {
  return QFileInfo(FromFileSystemName(path)).isFile();
}

QString WithoutTrailingSeparator(QString dir) {
  dir = QDir::fromNativeSeparators(dir);
  while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
    dir.chop(1);
  return dir;
}

// True when name starts at a root: "/", or on Windows a drive letter, a colon and a separator.
bool IsAbsoluteName(std::string_view name) {
  if (!name.empty() && name.front() == '/') return true;
#ifdef Q_OS_WIN
  const bool letter = name.size() >= 3 &&
                      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return letter && name[1] == ':' && (name[2] == '/' || name[2] == '\\');
#else
  return false;
#endif
}

// True when a Korvessa value of name can be kept in the configuration file: a line break would
// end the value there and start lines of its own. Blanks and quotes are kept by IniValueFor.
bool FitsConfigLine(std::string_view name) {
  return !name.empty() && name.find_first_of("\r\n") == std::string_view::npos;
}

// The entries as the configuration file holds them (IniValueFor), so that they read back as
// they are.
std::vector<std::string> AsConfigValues(const std::vector<std::string>& entries) {
  std::vector<std::string> values;
  values.reserve(entries.size());
  for (const std::string& entry : entries)
    values.push_back(IniValueFor(entry));
  return values;
}

// Loads the eight-digit table beside the database at path into db. Returns the empty text, or
// the message of a table that could not be loaded, which names its file (and line): the table is
// then empty and the database as it was.
QString LoadEightDigitTable(BinDatabase& db, const std::string& path,
                            const DatabaseLoadOptions& options) {
  try {
    db.LoadEightDigitTable(path, options);
    return QString();
  } catch (const RangeError& e) {
    return ErrorText(
        std::make_exception_ptr(std::runtime_error(RangeErrorText(e, EightDigitTablePath(path)))));
  } catch (const std::bad_alloc&) {
    return ErrorText(std::make_exception_ptr(
        std::runtime_error("Out of memory while loading \"" + EightDigitTablePath(path) + "\"")));
  } catch (...) {
    return ErrorText(std::current_exception());
  }
}

// Marks a load as going on for as long as it lives.
class LoadScope {
 public:
  explicit LoadScope(AppState& state) : state_(state) { state_.load_in_progress = true; }
  ~LoadScope() { state_.load_in_progress = false; }
  LoadScope(const LoadScope&) = delete;
  LoadScope& operator=(const LoadScope&) = delete;

 private:
  AppState& state_;
};

// The wait window and the hourglass while a load runs; both go when it ends, also by an error.
class LoadScreen {
 public:
  LoadScreen(TWaitForm& wait_form, const QWidget& owner) : wait_form_(wait_form) {
    // The hourglass first: the wait window is painted before the load blocks the event loop.
    hourglass_.emplace();
    wait_form_.ShowPaintedOver(owner);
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

// Writes into ini, for the next start, the name of the database just opened (configured, as
// ini keeps it; path, as messages name it) with its lists from the records, in one replacement:
// the file never holds the new lists with the old name. A failed write is thrown as a message
// that says the database is open but the file still names the old one.
void WriteOpenedDatabase(IniFile& ini, const SelectorLists& lists, const std::string& configured,
                         const std::string& path) {
  std::vector<std::vector<std::string>> values;
  values.reserve(kFilterCriteria.size());  // the entries below refer to its lists
  std::vector<IniFile::ListEntries> entries;
  for (size_t i = 0; i < kFilterCriteria.size(); ++i) {
    if (kFilterCriteria[i].source != ListSource::kRecords) continue;
    values.push_back(AsConfigValues(lists[i]));
    entries.push_back({kFilterCriteria[i].keys, values.back()});
  }
  try {
    ini.WriteListsAndString(entries, kDatabaseSection, kDatabaseKey, IniValueFor(configured));
    ini.UpdateFile();
  } catch (const IniWriteError& e) {
    throw std::runtime_error("The database \"" + path +
                             "\" is open, but it will not open at the next start: " +
                             kConfigFileName + " could not be changed to name it. " + e.what());
  }
}

}  // namespace

TForm1::TForm1(Services& services, const QString& program_dir, QWidget* parent)
    : TForm1(services, DataFolder{program_dir, true, QString()}, parent) {}

TForm1::TForm1(Services& services, const DataFolder& folder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      database_(std::make_shared<BinDatabase>()),
      state_{services, database_, BuildBrandIndex(), WithoutTrailingSeparator(folder.path)},
      wait_form_(std::make_unique<TWaitForm>()),
      folder_(folder) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Dravello Database"));
  setWindowIcon(ProgramIcon());
  setFixedSize(864, 594);
  setFont(Fonts().normal);
  BuildPages();
  connect(timer1_, &QTimer::timeout, this,
          GuardedSlot(state_.services, this, [this] { Timer1Timer(); }));
  if (const QScreen* s = screen()) {
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
  timer1_->start();
}

TForm1::~TForm1() {
  // The first page shows the database's lines, which go before the pages do.
  bin_page_->M_Bin()->Clear();
}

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

  bin_page_ = AddPage(new BinDatabasePage(state_, *this));
  filter_page_ = AddPage(new FilterPage(state_));
  bulk_page_ = AddPage(new BulkLookupPage(state_));
  about_page_ = AddPage(new AboutPage(state_));
  page_control_->setCurrentIndex(0);
  bin_page_->OpeningFocus()->setFocus();
  connect(page_control_, &QTabWidget::currentChanged, this,
          [this](int index) { RunGuarded(state_.services, this, [&] { FocusPage(index); }); });
  AddShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_Tab)}, Qt::WindowShortcut, state_.services,
              [this] { TurnPage(1); });
  AddShortcut(this,
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
              Qt::WindowShortcut, state_.services, [this] { TurnPage(-1); });

  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(400);
}

template <typename P>
P* TForm1::AddPage(P* page) {
  page_control_->addTab(page, page->Caption());
  pages_.push_back(page);
  return page;
}

void TForm1::TurnPage(int step) {
  if (state_.RunInProgress()) return;
  const int count = page_control_->count();
  page_control_->setCurrentIndex((page_control_->currentIndex() + step + count) % count);
}

void TForm1::FocusPage(int index) {
  if (page_control_->tabBar()->hasFocus()) return;  // arrows on the tabs go on from there
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return;
  if (QWidget* control = pages_[static_cast<size_t>(index)]->OpeningFocus())
    control->setFocus(Qt::TabFocusReason);
}

void TForm1::Timer1Timer() {
  if (exiting_) return;
  PumpMessages();
  ++tick_count_;
  if (tick_count_ == 1) StartupLoad();
  if (exiting_) return;
  PumpMessages();

  for (Page* page : pages_)
    page->RefreshCounters();
}

std::string TForm1::ProgramPath(const std::string& name) const {
  // The folder joined with an absolute name would name no file.
  if (IsAbsoluteName(name)) return name;
  // The name's bytes are the file name's bytes, whatever editor wrote the configuration.
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::string path = FileSystemName(state_.program_dir);
  if (path.empty() || path.back() != '/') path += '/';
  return path + relative;
}

std::string TForm1::ConfiguredName(const QString& file_name) const {
  const QFileInfo file(file_name);
  const QString folder = QDir(state_.program_dir).canonicalPath();
  if (!folder.isEmpty() && QDir(file.absolutePath()).canonicalPath() == folder) {
    return FileSystemName(file.fileName());
  }
  return FileSystemName(file.absoluteFilePath());
}

IniFile& TForm1::Config() {
  if (!ini_) {
    ini_ = std::make_unique<IniFile>(ProgramPath(kConfigFileName), IniFile::Place::kDataFolder);
  }
  return *ini_;
}

void TForm1::RunBehindWaitWindow(const std::function<void()>& work) {
  LoadScreen load_screen(*wait_form_, *this);
  work();
}

void TForm1::OpenDatabase(const QString& file_name) {
  if (state_.load_in_progress) return;
  const LoadScope loading(state_);
  // A filter run or a lookup going on stops at its next pump, as Esc stops it.
  for (Page* page : pages_)
    page->StopRun();

  const std::string path = FileSystemName(QFileInfo(file_name).absoluteFilePath());
  const std::string configured = ConfiguredName(file_name);
  if (!FitsConfigLine(configured)) {
    throw std::runtime_error("The name of \"" + path + "\" cannot be kept in " + kConfigFileName +
                             ": it holds a line break. Rename the file and open it again.");
  }

  // The new database is loaded beside the old one, which stays as it is if the load fails.
  auto loaded = std::make_shared<BinDatabase>();
  QString table_error;  // a bad eight-digit table: the database is opened without it
  {
    LoadScreen load_screen(*wait_form_, *this);
    const DatabaseLoadOptions options{.threads = LoadThreadsOfMachine(), .regular_file_only = true};
    try {
      loaded->Load(path, options);
    } catch (const RangeError& e) {
      throw std::runtime_error(RangeErrorText(e, path));
    }
    table_error = LoadEightDigitTable(*loaded, path, options);
  }
  const SelectorLists lists =
      CollectSelectorLists(loaded->Store(), kFilterCriteria, &loaded->Table());

  // The old database lives until every page has let go of its lines.
  const std::shared_ptr<const BinDatabase> old = state_.database;
  database_ = loaded;
  state_.database = loaded;
  for (Page* page : pages_)
    page->DatabaseReplaced();
  filter_page_->RefillSelectors(lists);
  state_.loaded_flag = true;

  // The configuration names the new database, with its lists from the records, for the next
  // start.
  IniFile& ini = Config();
  if (!table_error.isEmpty()) state_.services.ShowMessage(this, table_error);
  WriteOpenedDatabase(ini, lists, configured, path);
}

void TForm1::EndWithMessage(const QString& text) {
  state_.services.ShowMessage(this, text);
  exiting_ = true;
  timer1_->stop();
  close();
  state_.services.Exit(0);
}

bool TForm1::RefusedAsOthers(const std::string& path) {
  const std::string refusal = OwnFileRefusal(path);
  if (refusal.empty()) return false;
  EndWithMessage(QStringLiteral("%1: it is neither read nor written.")
                     .arg(QFile::decodeName(refusal.c_str())));
  return true;
}

bool TForm1::ReadStartupConfig() {
  // Program directory, configuration, database name. A first run writes the name at once.
  const std::string config_path = ProgramPath(kConfigFileName);
  if (RefusedAsOthers(config_path)) return false;
  config_existed_ = IsRegularFile(config_path);
  ini_ = std::make_unique<IniFile>(config_path, IniFile::Place::kDataFolder);
  if (config_existed_) {
    database_name_ = ini_->ReadString(kDatabaseSection, kDatabaseKey, kDefaultDatabaseName);
  } else {
    database_name_ = kDemoDatabaseName;
    ini_->WriteString(kDatabaseSection, kDatabaseKey, database_name_);
  }
  // A database named by an absolute name is where the user's own configuration points; one in
  // the data folder, and the eight-digit table beside it, must be the user's.
  if (IsAbsoluteName(database_name_)) return true;
  const std::string database_path = ProgramPath(database_name_);
  return !RefusedAsOthers(database_path) && !RefusedAsOthers(EightDigitTablePath(database_path));
}

void TForm1::LoadStartupDatabase(const std::string& database_path) {
  // No events are handled while the file loads, on every core; the first page then shows its
  // lines, also when the load fails part way.
  Memo& m_bin = *bin_page_->M_Bin();
  try {
    database_->Load(database_path, DatabaseLoadOptions{.threads = LoadThreadsOfMachine(),
                                                       .regular_file_only = true});
  } catch (const RangeError& e) {
    m_bin.ShowLines(database_->Lines());
    throw std::runtime_error(RangeErrorText(e, database_path));
  } catch (...) {
    m_bin.ShowLines(database_->Lines());
    throw;
  }
  m_bin.ShowLines(database_->Lines());
}

void TForm1::StartupLoad() {
  const LoadScope loading(state_);
  // A first run in the user's folder that could not copy the demo there has nothing to load;
  // it writes nothing, so the next start copies again.
  if (!folder_.copy_error.isEmpty()) {
    EndWithMessage(folder_.copy_error);
    return;
  }
  if (!ReadStartupConfig()) return;

  // Wait window and hourglass.
  LoadScreen load_screen(*wait_form_, *this);
  PumpMessages();
  // The bounds of an empty store, then no records: events are handled after each.
  BinStore& store = database_->Store();
  store.ResetBoundsForLoad();
  PumpMessages();
  store.FreeAllRecords();
  PumpMessages();
  // Empty selectors.
  filter_page_->ClearSelectors(!config_existed_);
  PumpMessages();

  // The database must be there.
  const std::string database_path = ProgramPath(database_name_);
  if (!EntryExists(database_path)) {
    load_screen.End();
    // Beside the program the message is the one users know; elsewhere it names the folder.
    EndWithMessage(folder_.beside_program
                       ? QString::fromLatin1(kMissingDatabase)
                       : QStringLiteral("BIN database files must be in the folder %1!")
                             .arg(QLatin1Char('"') + QDir::toNativeSeparators(state_.program_dir) +
                                  QLatin1Char('"')));
    return;
  }
  PumpMessages();

  LoadStartupDatabase(database_path);
  // The eight-digit table beside the database; a bad one leaves the database loaded without it.
  const QString table_error = LoadEightDigitTable(
      *database_, database_path,
      DatabaseLoadOptions{.threads = LoadThreadsOfMachine(), .regular_file_only = true});

  // Countries, brand and type lists from (or on a first run into) the configuration, "All"
  // selected where present.
  const std::vector<QString> refused_counts = filter_page_->FillSelectors(*ini_, !config_existed_);
  state_.loaded_flag = true;
  load_screen.End();
  ini_->UpdateFile();
  // Shown once the wait window, which stays on top, is gone.
  for (const QString& text : refused_counts)
    state_.services.ShowMessage(this, text);
  if (!table_error.isEmpty()) state_.services.ShowMessage(this, table_error);
}

}  // namespace dravello
