// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecretBuffer.h"

#include <string>

namespace velloquin::cli {

// Secrets (password, cipher key) come from a file, from standard input, or from
// the terminal without echo; never from the command line or the environment.

// The content of `path` ("-" for standard input) without one trailing line break.
SecretBuffer readSecretFile(const std::string& path);

// Asks on the controlling terminal with echo off. Throws std::runtime_error
// when there is no terminal to ask on.
SecretBuffer promptSecret(const std::string& prompt);

} // namespace velloquin::cli
