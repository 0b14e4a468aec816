// Breaks the rules that the built-in tables use neither the domain nor the platform layer.
#include "data/bin_record.h"
#include "base/internal/platform.h"
