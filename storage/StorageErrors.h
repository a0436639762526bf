// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace velloquin {

// The storage file could not be read or written; the message names the file.
class EStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velloquin
