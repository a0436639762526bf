// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextLines.h"

#include "SecureWipe.h"
#include "Twofish.h"

#include <stdexcept>

namespace velloquin::cli {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    // An empty text has no lines, while "\n" gives two empty ones.
    if (text.empty()) {
        return lines;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one break, and a lone CR or LF as one: "a\r\nb\rc" gives a, b and c.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    std::size_t size = 0;
    for (const auto& line : lines) {
        // Two bytes per line is one CR LF more than the joins need, an upper bound that avoids
        // reallocation.
        size += line.size() + 2;
    }
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += lines[i];
    }
    return text;
}

void encryptLines(TTwofish& cipher, std::vector<std::string>& lines) {
    for (auto& line : lines) {
        std::string encrypted = cipher.EncryptString(line);
        // The plaintext is wiped before its string takes the ciphertext.
        secureWipe(line.data(), line.size());
        line = std::move(encrypted);
    }
}

void decryptLines(TTwofish& cipher, std::vector<std::string>& lines) {
    // Decrypted text goes to a separate vector, so lines stays unchanged until every line has
    // succeeded.
    std::vector<std::string> plain;
    plain.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        try {
            plain.push_back(cipher.DecryptString(lines[i]));
        } catch (const std::exception& error) {
            // Plaintexts already recovered are wiped before the error leaves, since the vector
            // holding them is about to be destroyed.
            for (auto& done : plain) {
                secureWipe(done.data(), done.size());
            }
            throw std::runtime_error("line " + std::to_string(i + 1) + ": " + error.what());
        }
    }
    lines = std::move(plain);
}

} // namespace velloquin::cli
