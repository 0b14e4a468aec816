#include <QString>

#include "app/controls/memo.h"
#include "text/document.h"
#include "config/ini_file.h"
