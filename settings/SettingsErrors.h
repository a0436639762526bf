#pragma once

#include <stdexcept>

namespace velloquin::settings {

// A setting that could not be read or written; the message says which.
class ESettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velloquin::settings
