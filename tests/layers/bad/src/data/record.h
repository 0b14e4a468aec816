#include <QString>
#include "app/controls/memo.h"
#include "config/ini_file.h"
