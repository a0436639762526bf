// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileErrors.h"

#include <stdexcept>

namespace velloquin {

// Every message carried by these errors begins with "Twofish: "; the file
// errors the component raises come from FileErrors.h.

// The key or IV is missing or unusable.
class EKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A ciphertext that cannot be decrypted as given.
class EInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velloquin
