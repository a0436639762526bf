#pragma once

#include "SecretBuffer.h"

#include <QString>
#include <string_view>

namespace velloquin::settings {
class TSettingsStore;
}

namespace velloquin::ui {

// The settings of section "Settings" by their keys; "n/a" when missing.
QString readSetting(settings::TSettingsStore& store, std::string_view key);
void writeSetting(settings::TSettingsStore& store, std::string_view key, const QString& value);
bool isMissing(const QString& value);

// The UTF-8 bytes of a secret, in a buffer that is wiped when released.
SecretBuffer utf8Secret(const QString& text);

// The whole-number value of a setting's text. Throws std::runtime_error
// "'text' is not a valid integer value" for any other text.
int settingInteger(const QString& text);

} // namespace velloquin::ui
