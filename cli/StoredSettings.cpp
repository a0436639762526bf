#include "StoredSettings.h"

#include "QtText.h"
#include "SecretText.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

namespace velloquin::cli {

std::string readStoredSetting(settings::TSettingsStore& store, std::string_view key) {
    QString value = store.ReadSetting(qtText(settings::kSection), qtText(key));
    std::string text = utf8Text(value);
    settings::wipeSecret(value);
    // The store keeps the last value read, and the value may be a secret.
    settings::wipeSecret(store.SettingValue);
    return text;
}

} // namespace velloquin::cli
