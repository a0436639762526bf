// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"
#include "SecretBuffer.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velloquin::cli {

// Each format's password comes only from its own option or stored secret:
// --password-file and "ep"/"dp" for the compatible format, whose password
// any of its files gives away; --protected-password-file and "pp" for the
// protected one. The input never decides which password it gets.

// A secret from `file` when one is given, else the stored setting
// `storedKey` (none: skip the store), else typed at the terminal, asked for as
// `what` ("password").
SecretBuffer secretFor(const std::optional<std::string>& file, std::string_view storedKey, const std::string& what);

// What the protected password is for: a new encryption asks for a new one
// twice and refuses a weak one; a decryption takes the one that opens the input.
enum class PasswordUse { Encryption, Decryption };

// The protected format's password: from --protected-password-file, else the
// stored "pp", else typed at the terminal (for an encryption twice, with its
// strength shown). Refused, with what was given named: an empty one; one
// equal to a compatible password this command knows (--password-file, the
// stored "ep" and "dp"); for an encryption, a weak one (see
// requireStrongPassword; the compatible passwords and `otherSecrets` count as
// words an attacker tries first).
SecretBuffer protectedPasswordFor(const Arguments& arguments, PasswordUse use,
                                  std::span<const std::string_view> otherSecrets = {});

// The compatible format's password: from --password-file, else the stored
// `storedKey` ("ep" to encrypt, "dp" to decrypt), else typed at the
// terminal. Refused when it equals a protected password this command knows
// (--protected-password-file, the stored "pp"): used in the compatible
// format, a crafted input would give that password away.
SecretBuffer compatiblePasswordFor(const Arguments& arguments, std::string_view storedKey);

// A password under the strength threshold is refused, naming `what` ("the
// protected password from --protected-password-file") and
// --allow-weak-password; with that option it is used, and a warning says so
// (but not under --quiet). `otherSecrets` are the user's other secrets,
// which count as words an attacker tries first.
void requireStrongPassword(const Arguments& arguments, std::string_view password, std::string_view what,
                           std::span<const std::string_view> otherSecrets);

// The cipher key from --key-file, else the stored one (the built-in key only
// when the secret store answered that none is stored).
SecretBuffer cipherKeyFor(const Arguments& arguments);

// Input in the protected format: refused when only --password-file was
// given, since that holds the compatible format's password.
void checkProtectedInput(const Arguments& arguments, const std::string& what);

// Input found in the compatible format, which can tell neither a forged or
// damaged input nor a wrong password. Refused: under --protected; when only
// --protected-password-file was given; and, once a protected password exists
// (given, or stored as "pp"), unless --compatible says to read it. Else it is
// named on standard error (but not under --quiet). `what` names it ("the
// input file").
void checkCompatibleInput(const Arguments& arguments, const std::string& what);

// Standard input can be read once: by the input, or by one secret.
void refuseTwoReadersOfStandardInput(const Arguments& arguments, bool inputIsStandardInput);

} // namespace velloquin::cli
