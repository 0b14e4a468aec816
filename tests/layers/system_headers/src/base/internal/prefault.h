// A helper of the core beside the platform layer: not part of it.
#include <sys/mman.h>
