#include <QString>
#include "app/controls/memo/memo.h"
#include "base/internal/platform.h"
