#include <QString>
#include "app/controls/memo/memo.h"
#include "data/internal/platform.h"
