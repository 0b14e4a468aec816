#include <QString>

#include "app/controls/memo.h"
#include "text/document.h"
