// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

namespace velloquin {

// Below this many bits of guessing work a password is called weak. Each guess
// against a protected file costs an Argon2id derivation; 2^40 of them keep a
// thousand cores busy for decades, 2^30 for days.
inline constexpr double kWeakPasswordBits = 40.0;

// zxcvbn's estimate of the guesses a password needs, in bits (log2 of the
// guesses): dictionary words, names, keyboard walks, dates and repeats count
// for little. `userWords` are words an attacker would try first: the other
// secrets the user keeps (a password made from the compatible one is weak).
// The program's own name is always among them.
double passwordStrengthBits(std::string_view password, std::span<const std::string_view> userWords = {});

inline bool isWeakPassword(std::string_view password, std::span<const std::string_view> userWords = {}) {
    return passwordStrengthBits(password, userWords) < kWeakPasswordBits;
}

inline bool isWeakPassword(std::string_view password, std::initializer_list<std::string_view> userWords) {
    return isWeakPassword(password, std::span<const std::string_view>(userWords.begin(), userWords.size()));
}

} // namespace velloquin
