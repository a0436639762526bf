// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsAccess.h"

#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <stdexcept>

namespace velloquin::ui {

namespace {

QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString readSetting(settings::TSettingsStore& store, std::string_view key) {
    return store.ReadSetting(qtText(settings::kSection), qtText(key));
}

void writeSetting(settings::TSettingsStore& store, std::string_view key, const QString& value) {
    store.WriteSetting(qtText(settings::kSection), qtText(key), value);
}

bool isMissing(const QString& value) {
    return value == qtText(settings::kMissing);
}

SecretBuffer utf8Secret(const QString& text) {
    QByteArray bytes = text.toUtf8();
    SecretBuffer secret(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    secureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return secret;
}

int settingInteger(const QString& text) {
    bool valid = false;
    const int value = text.trimmed().toInt(&valid);
    if (!valid) {
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid integer value");
    }
    return value;
}

TEncryptionFormat encryptionFormat(settings::TSettingsStore& store) {
    return readSetting(store, settings::kEncryptionFormat) == qtText(settings::kFormatProtected)
               ? TEncryptionFormat::Protected
               : TEncryptionFormat::Compatible;
}

void writeEncryptionFormat(settings::TSettingsStore& store, TEncryptionFormat format) {
    writeSetting(
        store, settings::kEncryptionFormat,
        qtText(format == TEncryptionFormat::Protected ? settings::kFormatProtected : settings::kFormatCompatible));
}

QString formatCaption(TEncryptionFormat format) {
    return format == TEncryptionFormat::Protected ? QStringLiteral("Twofish · 256-bit · GCM")
                                                  : QStringLiteral("Twofish · 128-bit · CBC");
}

} // namespace velloquin::ui
