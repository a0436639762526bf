// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandSecrets.h"

#include "SecretInput.h"
#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "StoredSettings.h"

namespace velloquin::cli {

SecretBuffer secretFor(const std::optional<std::string>& file, std::string_view storedKey, const std::string& what) {
    if (file) {
        return readSecretFile(*file);
    }
    if (!storedKey.empty()) {
        std::string stored = storedSettings().read(storedKey);
        const WipeOnExit wipeStored(stored.data(), stored.size());
        if (stored != settings::kMissing) {
            return SecretBuffer(stored);
        }
    }
    return promptSecret(what);
}

SecretBuffer cipherKeyFor(const Arguments& arguments) {
    if (arguments.keyFile) {
        return readSecretFile(*arguments.keyFile);
    }
    return storedSettings().cipherKey();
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
