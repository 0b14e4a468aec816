// Breaks the rules that the utilities use nothing above them and no Qt.
#include <QFile>
#include "data/bin_store.h"
#include "text/document.h"
