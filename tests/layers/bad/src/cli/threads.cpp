// Breaks the rule that only the core includes its own helpers.
#include "data/internal/run_on_threads.h"
