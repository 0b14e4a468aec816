#include <QString>
#include "app/controls/memo.h"
