// Standard headers only: no fault.
#include <cerrno>
#include <filesystem>
#include <fstream>
