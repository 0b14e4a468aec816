#include "app/pages/csv_enrich_file.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/controls/file_name.h"
#include "app/controls/memo/memo.h"
#include "app/platform/services.h"
#include "base/errors.h"
#include "base/file_streams.h"
#include "base/file_writer.h"
#include "data/bin_database.h"
#include "data/csv_text.h"
#include "import/csv_enrich.h"

namespace dravello {

QString EnrichedFileName(const QString& input) {
  const QFileInfo info(input);
  const QString base =
      info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
  return info.dir().filePath(base + QStringLiteral("-enriched.csv"));
}

void EnrichCsvFile(AppState& state, QWidget* parent) {
  OpenFileRequest open;
  open.directory = state.last_save_dir.isEmpty() ? state.program_dir : state.last_save_dir;
  open.filter = QStringLiteral("CSV files (*.csv);;All files (*)");
  const std::optional<QString> input = state.services.ChooseOpenFile(parent, open);
  if (!input || input->isEmpty()) return;

  SaveFileRequest save;
  save.directory = QFileInfo(*input).absolutePath();
  save.file_name = QFileInfo(EnrichedFileName(*input)).fileName();
  save.filter = QStringLiteral("*.csv");
  save.default_suffix = QStringLiteral("csv");
  save.confirm_overwrite = true;
  const std::optional<QString> output = state.services.ChooseSaveFile(parent, save);
  if (!output || output->isEmpty()) return;

  const std::string in_path = FileSystemName(*input);
  const std::string out_path = FileSystemName(*output);
  HourglassCursor hourglass;
  // The database may be replaced while events are handled; this one stays for the run.
  const std::shared_ptr<const BinDatabase> database = state.database;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenReadStream(in_path), &std::fclose);
  if (!in) throw FileOpenError(in_path, ErrorText(errno));
  FileWriter writer;  // the file is replaced only once complete
  if (!writer.Open(out_path)) throw FileCreateError(out_path, writer.reason());
  importer::EnrichSummary summary;
  importer::EnrichOptions options;
  options.table = &database->Table();
  try {
    summary = importer::EnrichCsv(
        database->Store(), state.brands, options,
        [&](char* buffer, size_t n) {
          const size_t got = std::fread(buffer, 1, n, in.get());
          if (got == 0 && std::ferror(in.get())) throw FileOpenError(in_path, ErrorText(EIO));
          return got;
        },
        [&](std::string_view bytes) { writer.Append(bytes); }, LoadThreadsOfMachine());
  } catch (const CsvError& e) {
    throw std::runtime_error("Cannot enrich \"" + in_path + "\". " + e.what());
  } catch (const importer::EnrichColumnError& e) {
    throw std::runtime_error("Cannot enrich \"" + in_path + "\". " + e.what());
  }
  if (!writer.Commit()) {
    throw std::runtime_error(FileWriteErrorText(out_path, writer.reason()));
  }
  state.last_save_dir = QFileInfo(*output).absolutePath();
  hourglass.Restore();
  state.services.ShowMessage(
      parent, QStringLiteral("Enriched CSV file written: %1\n\n%2")
                  .arg(QDir::toNativeSeparators(*output),
                       QString::fromStdString(importer::EnrichSummaryText(summary))));
}

QAction* OfferEnrichCsv(AppState& state, Memo& memo, QWidget* page) {
  auto* action = new QAction(QStringLiteral("Enrich CSV File..."), page);
  action->setObjectName(QStringLiteral("A_EnrichCsv"));
  action->setShortcut(kEnrichCsvKey);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  page->addAction(action);
  memo.AddContextMenuAction(action);
  QObject::connect(action, &QAction::triggered, page, [&state, page] {
    QWidget* parent = page->window();
    RunGuarded(state.services, parent, [&] { EnrichCsvFile(state, parent); });
  });
  return action;
}

}  // namespace dravello
