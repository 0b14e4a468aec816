#include <QFile>
#include "app/pages/filter_page.h"
