// "Enrich CSV File..." on the Bulk Lookup page: a CSV file of card numbers written back with the
// BIN's fields of the loaded database appended to every row.
#ifndef DRAVELLO_APP_PAGES_CSV_ENRICH_FILE_H_
#define DRAVELLO_APP_PAGES_CSV_ENRICH_FILE_H_

#include <QKeySequence>
#include <QString>

#include "app/pages/app_state.h"

class QAction;
class QWidget;

namespace dravello {

class Memo;

// The shortcut of the entry.
inline const QKeySequence kEnrichCsvKey = QKeySequence(Qt::CTRL | Qt::Key_E);

// The name the save dialog offers for the enriched form of the CSV at input: "NAME-enriched.csv"
// beside it, NAME being the input's name without its last extension.
QString EnrichedFileName(const QString& input);

// Asks for a CSV file (the open dialog), then for the file to write (the save dialog, offering
// EnrichedFileName in the CSV's folder), enriches it with the loaded database as
// dravello-cli enrich does (the columns found by their headings), and shows the summary in a
// message box. Cancelling either dialog does nothing. Throws for a file that cannot be read or
// written and for a bad CSV (the line named), with the file to write as it was.
void EnrichCsvFile(AppState& state, QWidget* parent);

// Adds "Enrich CSV File..." (EnrichCsvFile over page's window, an error shown in the default
// error box) to memo's context menu, with kEnrichCsvKey as its shortcut anywhere on page.
QAction* OfferEnrichCsv(AppState& state, Memo& memo, QWidget* page);

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_CSV_ENRICH_FILE_H_
