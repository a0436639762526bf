// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"

#include <string>
#include <string_view>

namespace velloquin::settings {
class TSettingsStore;
}

namespace velloquin::cli {

// "settings get KEY", "settings set KEY" and "settings list".
void runSettings(const Arguments& arguments);

// The stored value of `key` as UTF-8, "n/a" when nothing is stored. The
// store's copy of the value is wiped, since it may be a secret.
std::string readStoredSetting(settings::TSettingsStore& store, std::string_view key);

} // namespace velloquin::cli
