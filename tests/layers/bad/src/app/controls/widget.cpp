#include "app/pages/filter_page.h"
#include "app/main_window.h"
