// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velloquin {
class TTwofish;
}

namespace velloquin::cli {

// Splits at CR LF, LF or CR. Every line break ends one line and begins the
// next, so a text that ends in a line break ends in an empty line, and
// joinLines gives every line back; an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);

// Joins with CR LF between lines, the way the editor saves its text.
std::string joinLines(const std::vector<std::string>& lines);

// Replaces every line by its encryption, chained from line to line: the caller
// sets the IV once before. Empty lines stay empty and do not advance the chain.
void encryptLines(TTwofish& cipher, std::vector<std::string>& lines);

// The inverse of encryptLines. All or nothing: when a line cannot be decrypted
// the lines are left as they were and the error names the line (1-based).
void decryptLines(TTwofish& cipher, std::vector<std::string>& lines);

} // namespace velloquin::cli
