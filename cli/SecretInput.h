// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecretBuffer.h"

#include <span>
#include <string>
#include <string_view>

namespace velloquin::cli {

// Secrets (password, cipher key) come from a file, from standard input, or from
// the terminal without echo; never from the command line or the environment.

// Blanks are part of a secret: its bytes are kept as they are, but for one
// trailing line break (LF or CR LF) of a file, which is what echo adds.

// The content of `path` ("-" for standard input) without one trailing line break.
SecretBuffer readSecretFile(const std::string& path);

// Asks for `what` ("password") on the controlling terminal with echo off.
// Throws std::runtime_error, naming `option` as the other way to give it,
// when there is no terminal to ask on.
SecretBuffer promptSecret(const std::string& what, std::string_view option = "--password-file");

// Asks for a new `what` twice on the controlling terminal with echo off, and
// shows between the two how hard it is to guess (`userWords`: the user's
// other secrets, which make a password built from them weak). Throws
// std::runtime_error when the two differ, or, naming `option`, when there is
// no terminal to ask on.
SecretBuffer promptNewSecret(const std::string& what, std::string_view option,
                             std::span<const std::string_view> userWords);

// The line the preferences show under a new password, for `bits` of guessing work.
std::string passwordStrengthLine(double bits);

} // namespace velloquin::cli
