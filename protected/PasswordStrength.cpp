// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordStrength.h"

#include "SecretBuffer.h"

#include <zxcvbn.h>

namespace velloquin {

double passwordStrengthBits(std::string_view password) {
    // zxcvbn takes a C string: a copy that ends in NUL and is wiped after.
    SecretBuffer terminated(password);
    *terminated.room() = '\0';
    terminated.grow(1);
    return ZxcvbnMatch(terminated.view().data(), nullptr, nullptr);
}

} // namespace velloquin
