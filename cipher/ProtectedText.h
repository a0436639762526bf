// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"
#include "ProtectedStream.h"
#include "WipingAllocator.h"

#include <string>
#include <string_view>

namespace velloquin {

// A whole text in the protected format, armoured for an editor or a mail: the
// begin line, the protected bytes in standard base64 lines of 64 characters,
// the end line.
inline constexpr std::string_view kProtectedTextBegin = "-----BEGIN VELLOQUIN PROTECTED TEXT-----";
inline constexpr std::string_view kProtectedTextEnd = "-----END VELLOQUIN PROTECTED TEXT-----";
inline constexpr std::size_t kArmourLineLength = 64;

// The armoured text, lines joined by `lineBreak` (CR LF in files; an editor
// may want LF), no line break after the end line.
std::string encryptProtectedText(std::string_view plain, std::string_view password,
                                 const protected_format::Argon2Cost& cost = protected_format::kDefaultCost,
                                 std::string_view lineBreak = "\r\n");

// The same with a key made ahead.
std::string encryptProtectedText(std::string_view plain, PreparedKey prepared, std::string_view lineBreak = "\r\n");

// Throws EVerificationFailed("text") when the armour is damaged or any byte in
// it was changed, or the password is wrong; EProtectedFormatError when the
// header is not one this program takes.
SecretString decryptProtectedText(std::string_view armoured, std::string_view password);

// True when the first line that is not blank is the begin line.
bool isProtectedText(std::string_view text);

} // namespace velloquin
