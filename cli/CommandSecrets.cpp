// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandSecrets.h"

#include "PasswordStrength.h"
#include "SecretInput.h"
#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "StoredSettings.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace velloquin::cli {

namespace {

constexpr std::string_view kCompatibleOption = "--password-file";
constexpr std::string_view kProtectedOption = "--protected-password-file";

// A secret, and words that name where it came from for the messages about it.
struct NamedSecret {
    SecretBuffer secret;
    std::string source;
};

std::optional<SecretBuffer> storedSecret(std::string_view key) {
    std::string stored = storedSettings().read(key);
    const WipeOnExit wipeStored(stored.data(), stored.size());
    if (stored == settings::kMissing) {
        return std::nullopt;
    }
    return SecretBuffer(stored);
}

std::string storedName(std::string_view what, std::string_view key) {
    return "the stored " + std::string(what) + " ('" + std::string(key) + "')";
}

// The passwords of the format this command does not use that it knows
// anyway: the one its option names, and the stored ones.
std::vector<NamedSecret> otherFormatsPasswords(const std::optional<std::string>& file, std::string_view option,
                                               std::string_view what, std::initializer_list<std::string_view> keys) {
    std::vector<NamedSecret> known;
    if (file) {
        known.push_back({readSecretFile(*file), std::string(what) + " from " + std::string(option)});
    }
    for (const std::string_view key : keys) {
        if (auto stored = storedSecret(key)) {
            known.push_back({std::move(*stored), storedName(what, key)});
        }
    }
    return known;
}

// A compatible file gives its password away to anyone who knows how it
// begins; a protected password that is also a compatible one is known too.
void refuseSharedValue(const NamedSecret& password, const std::vector<NamedSecret>& otherFormats) {
    const auto same = std::find_if(otherFormats.begin(), otherFormats.end(), [&password](const NamedSecret& other) {
        return other.secret.view() == password.secret.view();
    });
    if (same != otherFormats.end()) {
        throw std::runtime_error(password.source + " is the same as " + same->source +
                                 "; the two formats need different passwords, since any compatible file gives its "
                                 "password away to someone who knows how the file begins");
    }
}

std::vector<std::string_view> viewsOf(const std::vector<NamedSecret>& secrets,
                                      std::span<const std::string_view> more = {}) {
    std::vector<std::string_view> views(more.begin(), more.end());
    std::transform(secrets.begin(), secrets.end(), std::back_inserter(views),
                   [](const NamedSecret& secret) { return secret.secret.view(); });
    return views;
}

NamedSecret givenProtectedPassword(const Arguments& arguments, PasswordUse use,
                                   std::span<const std::string_view> userWords) {
    const std::string what = "protected password";
    if (arguments.protectedPasswordFile) {
        return {readSecretFile(*arguments.protectedPasswordFile),
                "the " + what + " from " + std::string(kProtectedOption)};
    }
    if (auto stored = storedSecret(settings::kProtectedPassword)) {
        return {std::move(*stored), storedName(what, settings::kProtectedPassword)};
    }
    if (use == PasswordUse::Encryption) {
        return {promptNewSecret(what, kProtectedOption, userWords), "the typed " + what};
    }
    return {promptSecret(what, kProtectedOption), "the typed " + what};
}

NamedSecret givenCompatiblePassword(const Arguments& arguments, std::string_view storedKey) {
    if (arguments.passwordFile) {
        return {readSecretFile(*arguments.passwordFile), "the password from " + std::string(kCompatibleOption)};
    }
    if (auto stored = storedSecret(storedKey)) {
        return {std::move(*stored), storedName("password", storedKey)};
    }
    return {promptSecret("password", kCompatibleOption), "the typed password"};
}

// A password option that names the other format's password only.
bool onlyOtherOptionGiven(const std::optional<std::string>& own, const std::optional<std::string>& other) {
    return other && !own;
}

} // namespace

SecretBuffer secretFor(const std::optional<std::string>& file, std::string_view storedKey, const std::string& what) {
    if (file) {
        return readSecretFile(*file);
    }
    if (!storedKey.empty()) {
        if (auto stored = storedSecret(storedKey)) {
            return std::move(*stored);
        }
    }
    return promptSecret(what);
}

SecretBuffer protectedPasswordFor(const Arguments& arguments, PasswordUse use,
                                  std::span<const std::string_view> otherSecrets) {
    const std::vector<NamedSecret> compatible =
        otherFormatsPasswords(arguments.passwordFile, kCompatibleOption, "password",
                              {settings::kEncryptionPassword, settings::kDecryptionPassword});
    const std::vector<std::string_view> userWords = viewsOf(compatible, otherSecrets);
    NamedSecret password = givenProtectedPassword(arguments, use, userWords);
    if (password.secret.size() == 0) {
        throw std::runtime_error(password.source +
                                 " is empty, and the protected format takes no empty password; give one with "
                                 "--protected-password-file or store one with 'velloquin-cli settings set pp'");
    }
    refuseSharedValue(password, compatible);
    if (use == PasswordUse::Encryption) {
        requireStrongPassword(arguments, password.secret.view(), password.source, userWords);
    }
    return std::move(password.secret);
}

SecretBuffer compatiblePasswordFor(const Arguments& arguments, std::string_view storedKey) {
    const std::vector<NamedSecret> protectedOnes = otherFormatsPasswords(
        arguments.protectedPasswordFile, kProtectedOption, "protected password", {settings::kProtectedPassword});
    NamedSecret password = givenCompatiblePassword(arguments, storedKey);
    refuseSharedValue(password, protectedOnes);
    return std::move(password.secret);
}

void requireStrongPassword(const Arguments& arguments, std::string_view password, std::string_view what,
                           std::span<const std::string_view> otherSecrets) {
    const double bits = passwordStrengthBits(password, otherSecrets);
    if (bits >= kWeakPasswordBits) {
        return;
    }
    const std::string estimate = std::string(what) + " is easy to guess (about " +
                                 std::to_string(static_cast<int>(bits)) + " bits of guessing work, " +
                                 std::to_string(static_cast<int>(kWeakPasswordBits)) + " wanted)";
    if (!arguments.allowWeakPassword) {
        throw std::runtime_error(estimate +
                                 "; a few unrelated words make a far stronger one, or give --allow-weak-password "
                                 "to use it anyway");
    }
    if (!arguments.quiet) {
        std::cerr << "velloquin-cli: warning: " << estimate << "; used anyway, as --allow-weak-password asks\n";
    }
}

void checkProtectedInput(const Arguments& arguments, const std::string& what) {
    if (onlyOtherOptionGiven(arguments.protectedPasswordFile, arguments.passwordFile)) {
        throw std::runtime_error(what +
                                 " is in the protected format, and --password-file holds the compatible format's "
                                 "password only; give the protected password with --protected-password-file FILE");
    }
}

void checkCompatibleInput(const Arguments& arguments, const std::string& what) {
    const std::string why = "the compatible format, where a forged input or a wrong password cannot be detected";
    if (arguments.protectedFormat) {
        throw std::runtime_error(what + " is not in the protected format, and --protected reads nothing else; " +
                                 "without --protected it would be read in " + why);
    }
    if (onlyOtherOptionGiven(arguments.passwordFile, arguments.protectedPasswordFile)) {
        throw std::runtime_error(what + " is in " + why +
                                 ", and --protected-password-file holds the protected format's password only; give "
                                 "the compatible password with --password-file FILE");
    }
    if (!arguments.compatibleFormat &&
        (arguments.protectedPasswordFile || storedSecret(settings::kProtectedPassword))) {
        throw std::runtime_error(what + " is in " + why +
                                 "; since you have a protected password, it is read only when you ask for it with "
                                 "--compatible");
    }
    if (!arguments.quiet) {
        std::cerr << "velloquin-cli: note: " << what << " is in " << why << "\n";
    }
}

SecretBuffer cipherKeyFor(const Arguments& arguments) {
    if (arguments.keyFile) {
        return readSecretFile(*arguments.keyFile);
    }
    return storedSettings().cipherKey();
}

void refuseTwoReadersOfStandardInput(const Arguments& arguments, bool inputIsStandardInput) {
    const std::optional<std::string>* const secretFiles[] = {&arguments.passwordFile, &arguments.protectedPasswordFile,
                                                             &arguments.keyFile, &arguments.specialFile,
                                                             &arguments.decryptPasswordFile};
    const auto readers = std::count_if(std::begin(secretFiles), std::end(secretFiles),
                                       [](const std::optional<std::string>* file) { return *file && **file == "-"; }) +
                         (inputIsStandardInput ? 1 : 0);
    if (readers > 1) {
        throw UsageError(inputIsStandardInput
                             ? "standard input cannot hold both the input and a secret; give the input as a file"
                             : "standard input can hold only one secret; give the others as files");
    }
}

} // namespace velloquin::cli
