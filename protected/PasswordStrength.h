// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace velloquin {

// Below this many bits of guessing work a password is called weak. Each guess
// against a protected file costs an Argon2id derivation; 2^40 of them keep a
// thousand cores busy for decades, 2^30 for days.
inline constexpr double kWeakPasswordBits = 40.0;

// zxcvbn's estimate of the guesses a password needs, in bits (log2 of the
// guesses): dictionary words, names, keyboard walks, dates and repeats count
// for little.
double passwordStrengthBits(std::string_view password);

inline bool isWeakPassword(std::string_view password) {
    return passwordStrengthBits(password) < kWeakPasswordBits;
}

} // namespace velloquin
