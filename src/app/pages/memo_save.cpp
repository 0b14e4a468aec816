#include "app/pages/memo_save.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <optional>

#include "app/controls/file_name.h"
#include "app/controls/memo/memo.h"
#include "app/platform/services.h"

namespace dravello {

void SaveMemoAs(AppState& state, QWidget* parent, const Memo& memo) {
  if (memo.Count() == 0) {
    state.services.ShowMessage(parent, QStringLiteral("Nothing to save!"));
    return;
  }
  SaveFileRequest request;
  request.directory = state.last_save_dir.isEmpty() ? state.program_dir : state.last_save_dir;
  request.filter = QStringLiteral("*.csv");
  request.default_suffix = QStringLiteral("csv");
  request.confirm_overwrite = true;
  const std::optional<QString> name = state.services.ChooseSaveFile(parent, request);
  if (!name || name->isEmpty()) return;
  memo.SaveToFile(FileSystemName(*name));
  state.last_save_dir = QFileInfo(*name).absolutePath();
}

void OfferSaveAs(AppState& state, Memo& memo) {
  // The handler holds references, so state must outlive it.
  memo.SetSaveHandler([&state, &memo] {
    QWidget* parent = memo.window();
    RunGuarded(state.services, parent, [&] { SaveMemoAs(state, parent, memo); });
  });
}

}  // namespace dravello
