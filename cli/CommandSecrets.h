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

// The cipher key from --key-file, else the stored one (the built-in key only
// when the secret store answered that none is stored).
SecretBuffer cipherKeyFor(const Arguments& arguments);

// Standard input can be read once: by the input, or by one secret.
void refuseTwoReadersOfStandardInput(const Arguments& arguments, bool inputIsStandardInput);

} // namespace velloquin::cli
