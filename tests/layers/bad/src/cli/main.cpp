#include "app/platform/services.h"
