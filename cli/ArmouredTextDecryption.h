// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"

#include <string>
#include <string_view>

namespace velloquin::cli {

class RereadableInput;

// Decrypts a protected text from `input`, of which `head` was read already,
// into `outputPath` ("-" for standard output), in bounded memory. Nothing
// unverified reaches the output: a file is replaced only once the whole text
// verified; standard output, a pipe or a device is written only in a second
// pass over the input, after a first one verified the whole text. A cost
// above `costLimit` is refused before any derivation.
void decryptArmouredText(RereadableInput& input, std::string_view head, const std::string& outputPath,
                         std::string_view password, const protected_format::Argon2Cost& costLimit);

} // namespace velloquin::cli
