// Breaks the rule that only the core includes the platform layer and its helpers.
#include "base/internal/platform.h"
#include "data/internal/piece_parser.h"
