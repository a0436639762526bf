// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordStrength.h"

#include "SecretBuffer.h"

#include <algorithm>
#include <vector>
#include <zxcvbn.h>

namespace velloquin {

namespace {

// zxcvbn takes C strings: copies that end in NUL and are wiped after.
SecretBuffer terminatedCopy(std::string_view text) {
    SecretBuffer terminated(text);
    *terminated.room() = '\0';
    terminated.grow(1);
    return terminated;
}

// Edits (a character added, dropped or changed, case aside) from `a` to `b`,
// counted up to `limit + 1`.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t limit) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
        return limit + 1;
    }
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// zxcvbn matches a user word only whole; a few edits of one are found by
// trying each edit of each known secret, about 10^4 guesses.
constexpr std::size_t kNearCopyEdits = 3;
constexpr double kNearCopyBits = 14.0;

} // namespace

double passwordStrengthBits(std::string_view password, std::span<const std::string_view> userWords) {
    const SecretBuffer terminated = terminatedCopy(password);
    std::vector<SecretBuffer> words;
    words.reserve(userWords.size() + 1);
    words.push_back(terminatedCopy("velloquin"));
    for (const std::string_view word : userWords) {
        if (!word.empty()) {
            words.push_back(terminatedCopy(word));
        }
    }
    std::vector<const char*> dictionary;
    dictionary.reserve(words.size() + 1);
    for (const SecretBuffer& word : words) {
        dictionary.push_back(word.view().data());
    }
    dictionary.push_back(nullptr);
    const double bits = ZxcvbnMatch(terminated.view().data(), dictionary.data(), nullptr);
    for (const std::string_view word : userWords) {
        if (!word.empty() && editDistance(password, word, kNearCopyEdits) <= kNearCopyEdits) {
            return std::min(bits, kNearCopyBits);
        }
    }
    return bits;
}

} // namespace velloquin
