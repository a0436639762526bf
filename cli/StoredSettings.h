// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"
#include "SecretBuffer.h"

#include <string>
#include <string_view>

namespace velloquin::cli {

// The settings and secrets the window stores, for the commands that need
// them. They live in a module of their own (Qt and the secret store's
// libraries), loaded only when a command first asks: a command whose secrets
// all come from files starts without them.
class TStoredSettings {
public:
    virtual ~TStoredSettings() = default;

    // The stored value of `key` as UTF-8, "n/a" when nothing is stored. The
    // store's copy of the value is wiped, since it may be a secret.
    virtual std::string read(std::string_view key) = 0;
    // The stored cipher key; the built-in one only when the secret store
    // answered that none is stored. Throws when no secret store answered.
    virtual SecretBuffer cipherKey() = 0;
    // "settings get KEY", "settings set KEY" and "settings list".
    virtual void runSettingsCommand(const Arguments& arguments) = 0;
};

// Loads the module on the first call. Throws std::runtime_error naming the
// module when it cannot be loaded.
TStoredSettings& storedSettings();

} // namespace velloquin::cli

// The module's one entry point.
extern "C" velloquin::cli::TStoredSettings* velloquin_open_stored_settings();
