// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"
#include "SecretBuffer.h"

#include <optional>
#include <string>
#include <string_view>

namespace velloquin::cli {

// A secret from `file` when one is given, else the stored setting
// `storedKey` (none: skip the store), else typed at the terminal, asked for as
// `what` ("password").
SecretBuffer secretFor(const std::optional<std::string>& file, std::string_view storedKey, const std::string& what);

// The protected format's password: from `file` when one is given, else the
// stored "pp" (refused when shorter than the preferences allow), else typed at
// the terminal. An empty one is refused. `forEncryption`: a weak one is warned
// of on a terminal.
SecretBuffer protectedPasswordFor(const std::optional<std::string>& file, bool forEncryption);

// Says on a terminal that a password is easy to guess.
void warnOfWeakPassword(std::string_view password, const std::string& what);

// The cipher key from --key-file, else the stored one (the built-in key only
// when the secret store answered that none is stored).
SecretBuffer cipherKeyFor(const Arguments& arguments);

// Input found in the compatible format, which can tell neither a forged or
// damaged input nor a wrong password: refused under --protected, else named
// on standard error when that is a terminal. `what` names it ("the input file").
void checkCompatibleInput(const Arguments& arguments, const std::string& what);

// Standard input can be read once: by the input, or by one secret.
void refuseTwoReadersOfStandardInput(const Arguments& arguments, bool inputIsStandardInput);

} // namespace velloquin::cli
