#include "data/errors.h"

namespace dravello {

FileOpenError::FileOpenError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot open file \"" + path + "\". " + reason) {}

FileCreateError::FileCreateError(const std::string& path, const std::string& reason)
    : std::runtime_error("Cannot create file \"" + path + "\". " + reason) {}

RangeError::RangeError(int64_t line) : std::runtime_error("Range check error"), line_(line) {}

}  // namespace dravello
