#include "CommandSecrets.h"

#include "QtText.h"
#include "SecretInput.h"
#include "SecretText.h"
#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "StoredSettings.h"

namespace velloquin::cli {

SecretBuffer secretFor(const std::optional<std::string>& file, settings::TSettingsStore& store,
                       std::string_view storedKey, const std::string& what) {
    if (file) {
        return readSecretFile(*file);
    }
    if (!storedKey.empty()) {
        std::string stored = readStoredSetting(store, storedKey);
        const WipeOnExit wipeStored(stored.data(), stored.size());
        if (stored != settings::kMissing) {
            return SecretBuffer(stored);
        }
    }
    return promptSecret(what);
}

SecretBuffer cipherKeyFor(const Arguments& arguments, settings::TSettingsStore& store) {
    if (arguments.keyFile) {
        return readSecretFile(*arguments.keyFile);
    }
    QString key = store.CipherKey();
    settings::wipeSecret(store.SettingValue);
    std::string bytes = utf8Text(key);
    settings::wipeSecret(key);
    const WipeOnExit wipeBytes(bytes.data(), bytes.size());
    return SecretBuffer(bytes);
}

void refuseTwoReadersOfStandardInput(const Arguments& arguments, bool inputIsStandardInput) {
    int readers = inputIsStandardInput ? 1 : 0;
    for (const auto* file :
         {&arguments.passwordFile, &arguments.keyFile, &arguments.specialFile, &arguments.decryptPasswordFile}) {
        readers += *file && **file == "-" ? 1 : 0;
    }
    if (readers > 1) {
        throw UsageError(inputIsStandardInput
                             ? "standard input cannot hold both the input and a secret; give the input as a file"
                             : "standard input can hold only one secret; give the others as files");
    }
}

} // namespace velloquin::cli
