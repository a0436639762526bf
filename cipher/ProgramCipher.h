// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace velloquin {

class TTwofish;

// Sets the component up the way every encryption of the program uses it:
// CBC, 128-bit key, radix-64 text; wiped, then keyed with the cipher key and
// given the password as its IV.
void prepareProgramCipher(TTwofish& cipher, std::string_view key, std::string_view password);

} // namespace velloquin
