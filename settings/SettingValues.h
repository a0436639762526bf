// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velloquin::settings {

// What the value of `key` may be, as the window and the commands read it: a
// value outside it would be refused, or misread, at every later start. Says
// in words for the user what the key takes ("a whole number from 4 to 100"),
// or nothing when `value` fits. `key` must be one of kAllKeys. The rules
// between secrets (a protected password unlike the compatible ones, its
// strength) need the other stored values and are not checked here.
std::optional<std::string> settingValueProblem(std::string_view key, std::string_view value);

// Whether `value` may be shown to the user in a message: a setting that is no
// secret, in valid UTF-8 without control characters.
bool isShowableValue(std::string_view key, std::string_view value);

} // namespace velloquin::settings
