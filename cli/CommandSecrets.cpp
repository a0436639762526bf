// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandSecrets.h"

#include "PasswordStrength.h"
#include "SecretInput.h"
#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "StoredSettings.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace velloquin::cli {

namespace {

// Characters as the preferences count them: UTF-8 continuation bytes are no new character.
std::size_t utf8Length(std::string_view text) {
    std::size_t length = 0;
    for (const char byte : text) {
        length += (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U ? 1 : 0;
    }
    return length;
}

} // namespace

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

SecretBuffer protectedPasswordFor(const std::optional<std::string>& file, bool forEncryption) {
    const bool stored = !file;
    SecretBuffer password = secretFor(file, settings::kProtectedPassword, "protected password");
    if (password.size() == 0) {
        throw std::runtime_error("the protected format takes no empty password; give one with --password-file or "
                                 "store one with 'velloquin-cli settings set pp'");
    }
    if (stored && utf8Length(password.view()) < static_cast<std::size_t>(settings::kMinProtectedPasswordLength)) {
        throw std::runtime_error("the stored protected password ('pp') is shorter than " +
                                 std::to_string(settings::kMinProtectedPasswordLength) +
                                 " characters; store a longer one with 'velloquin-cli settings set pp'");
    }
    if (forEncryption) {
        warnOfWeakPassword(password.view(), "the protected password");
    }
    return password;
}

void warnOfWeakPassword(std::string_view password, const std::string& what) {
    if (::isatty(STDERR_FILENO) != 1) {
        return;
    }
    const double bits = passwordStrengthBits(password);
    if (bits < kWeakPasswordBits) {
        std::cerr << "velloquin-cli: warning: " << what << " is easy to guess (about " << static_cast<int>(bits)
                  << " bits of guessing work, " << static_cast<int>(kWeakPasswordBits)
                  << " wanted); a longer one of unrelated words is far harder\n";
    }
}

void checkCompatibleInput(const Arguments& arguments, const std::string& what) {
    if (arguments.protectedFormat) {
        throw std::runtime_error(what + " is not in the protected format, and --protected reads nothing else; " +
                                 "without --protected it would be read in the compatible format, where a changed " +
                                 "input or a wrong password cannot be detected");
    }
    if (::isatty(STDERR_FILENO) == 1) {
        std::cerr << "velloquin-cli: note: " << what
                  << " is in the compatible format: a changed input or a wrong password cannot be detected\n";
    }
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
