// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordStrength.h"

#include "SecretBuffer.h"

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
    return ZxcvbnMatch(terminated.view().data(), dictionary.data(), nullptr);
}

} // namespace velloquin
