#include <cstdio>
#include <unistd.h>
#include "data/internal/platform.h"
