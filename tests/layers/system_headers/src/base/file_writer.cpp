#include <cstdio>
#include <unistd.h>
#include "base/internal/platform.h"
