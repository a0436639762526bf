// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EncryptionFormat.h"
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

// The format chosen for new encryptions; compatible unless "Protected" is stored.
TEncryptionFormat encryptionFormat(settings::TSettingsStore& store);
void writeEncryptionFormat(settings::TSettingsStore& store, TEncryptionFormat format);
// What the status bar says of a format: "Twofish · 256-bit · GCM" or "Twofish · 128-bit · CBC".
QString formatCaption(TEncryptionFormat format);

// The UTF-8 bytes of a secret, in a buffer that is wiped when released.
SecretBuffer utf8Secret(const QString& text);

// The whole-number value of a setting's text. Throws std::runtime_error
// "'text' is not a valid integer value" for any other text.
int settingInteger(const QString& text);

} // namespace velloquin::ui
