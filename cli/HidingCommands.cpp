// SPDX-License-Identifier: GPL-3.0-or-later
#include "HidingCommands.h"

#include "CarrierExtractor.h"
#include "CommandSecrets.h"
#include "HidingErrors.h"
#include "PasswordStrength.h"
#include "SecretInput.h"
#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "StandardOutputSink.h"
#include "StoredSettings.h"
#include "TerminalProgress.h"

#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace velloquin::cli {

namespace {

bool isStandardOutput(const std::string& path) {
    return path == "-" || path == "/dev/stdout";
}

// The special password makes the marker that anyone holding the carrier can
// test guesses against; it must not also be the message's password.
void refuseSpecialEqualTo(const SecretBuffer& special, const SecretBuffer& password) {
    if (special.view() == password.view()) {
        throw std::runtime_error("the special password is the same as the protected password; choose another, "
                                 "since the marker it makes lets a guess at it be tested quickly");
    }
}

// One Argon2id run tests a guess at the special password against every
// carrier hidden with the same protected password: a weak one is refused
// unless the user says otherwise.
void refuseWeakSpecialPassword(const Arguments& arguments, const SecretBuffer& special,
                               std::initializer_list<std::string_view> otherSecrets) {
    if (arguments.allowWeakPassword || !isWeakPassword(special.view(), otherSecrets)) {
        return;
    }
    throw std::runtime_error("the special password is easy to guess (under " +
                             std::to_string(static_cast<int>(kWeakPasswordBits)) +
                             " bits of guessing work, counting the program's name and your other passwords as "
                             "words tried first); choose a longer one of unrelated words, or give "
                             "--allow-weak-password to use it anyway");
}

// A secret that is known without asking: from `file` when one is given, else
// the stored setting; empty when neither holds one. A store that does not
// answer knows nothing: the command goes on with what it was given.
SecretBuffer knownSecret(const std::optional<std::string>& file, std::string_view storedKey) {
    if (file) {
        return readSecretFile(*file);
    }
    try {
        std::string stored = storedSettings().read(storedKey);
        const WipeOnExit wipeStored(stored.data(), stored.size());
        return stored == settings::kMissing ? SecretBuffer() : SecretBuffer(stored);
    } catch (const std::runtime_error&) {
        return {};
    }
}

// The compatible format's secrets, when known without asking (--password-file
// or the stored "ep"): with them, the compatible marker is looked for too.
struct CompatibleSecrets {
    SecretBuffer key;
    SecretBuffer password;
};

CompatibleSecrets knownCompatibleSecrets(const Arguments& arguments) {
    CompatibleSecrets known;
    known.password = knownSecret(arguments.passwordFile, settings::kEncryptionPassword);
    if (known.password.size() == 0) {
        return known;
    }
    try {
        known.key = cipherKeyFor(arguments);
    } catch (const std::runtime_error&) {
        // No key file, and no store to answer: the compatible marker cannot be made.
        return {};
    }
    return known;
}

// A compatible message, which anyone can forge, is refused under
// --protected, and once a protected password exists it is read only with the
// user's consent.
void refuseCompatibleWithoutConsent(const Arguments& arguments, bool protectedPasswordExists) {
    if (arguments.protectedFormat) {
        throw std::runtime_error("the hidden message is not in the protected format, and --protected reads nothing "
                                 "else; without --protected it would be read in the compatible format, where a "
                                 "changed message or a wrong password cannot be detected");
    }
    if (protectedPasswordExists && !arguments.compatibleFormat) {
        throw std::runtime_error(
            "the hidden message is in the compatible format, which cannot tell a forged or changed message or a "
            "wrong password; since you have a protected password, it is read only when you give --compatible");
    }
    if (!arguments.quiet) {
        std::cerr << "velloquin-cli: note: the hidden message is in the compatible format: a changed message or a "
                     "wrong password cannot be detected\n";
    }
}

// Whether a password can be asked for: the process has a controlling terminal.
bool canPrompt() {
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return false;
    }
    ::close(terminal);
    return true;
}

} // namespace

void hideCommand(const Arguments& arguments) {
    const std::string& carrier = arguments.operands[0];
    const std::string& embed = arguments.operands[1];
    const std::string& output = arguments.operands[2];
    if (arguments.compatibleFormat) {
        throw UsageError("--compatible is an option of decrypt-file, decrypt-text and extract only");
    }
    if (arguments.acceptCost) {
        throw UsageError("--accept-cost is an option of decrypt-file and decrypt-text only");
    }
    refuseTwoReadersOfStandardInput(arguments, embed == "-");
    // Each format's secrets: those the message needs, asked for if need be,
    // and those of the other format where they are known without asking, so
    // that a message of either format under this special password is found
    // and the carrier refused.
    CompatibleSecrets compatible;
    SecretBuffer protectedPassword;
    if (arguments.protectedFormat) {
        protectedPassword = protectedPasswordFor(arguments.protectedPasswordFile, true);
        compatible = knownCompatibleSecrets(arguments);
    } else {
        compatible.key = cipherKeyFor(arguments);
        compatible.password = secretFor(arguments.passwordFile, settings::kEncryptionPassword, "password");
        protectedPassword = knownSecret(arguments.protectedPasswordFile, settings::kProtectedPassword);
    }
    const SecretBuffer special = secretFor(arguments.specialFile, {}, "special password");
    if (arguments.protectedFormat) {
        refuseSpecialEqualTo(special, protectedPassword);
        refuseWeakSpecialPassword(arguments, special, {protectedPassword.view(), compatible.password.view()});
    }
    const THidingSecrets secrets{compatible.key.view(), compatible.password.view(), special.view(),
                                 protectedPassword.view()};
    TTerminalProgress progress(showsProgress(arguments));
    TCarrierEmbedder embedder;
    embedder.Format = arguments.protectedFormat ? TEncryptionFormat::Protected : TEncryptionFormat::Compatible;
    embedder.OnProgress = [&progress](std::uint64_t done, std::uint64_t total) {
        return progress(done, total);
    };
    // Standard output gets the whole output only once it is complete.
    const std::string outputPath = isStandardOutput(output) ? "/dev/stdout" : output;
    // Standard input is read as it is encrypted, like any embed file.
    embedder.HideFile(carrier, embed == "-" ? "/dev/stdin" : embed, outputPath, secrets);
}

void extractCommand(const Arguments& arguments) {
    const std::string& carrier = arguments.operands[0];
    const std::string& output = arguments.operands[1];
    if (arguments.protectedFormat && arguments.compatibleFormat) {
        throw UsageError("--protected reads the protected format only, and --compatible allows the other; give one");
    }
    if (arguments.acceptCost) {
        throw UsageError("--accept-cost is an option of decrypt-file and decrypt-text only: a protected hidden "
                         "message always takes the same cost");
    }
    refuseTwoReadersOfStandardInput(arguments, false);
    const SecretBuffer special = secretFor(arguments.specialFile, {}, "special password");
    // The secrets known without asking make the markers of one scan; the
    // others are asked for only when it finds nothing.
    SecretBuffer protectedPassword = knownSecret(arguments.protectedPasswordFile, settings::kProtectedPassword);
    const bool protectedPasswordExists = protectedPassword.size() != 0;
    CompatibleSecrets compatible = knownCompatibleSecrets(arguments);
    SecretBuffer decryptPassword;
    TTerminalProgress progress(showsProgress(arguments));
    TCarrierExtractor extractor;
    bool protectedLeftOut = false;
    extractor.SecretsFor = [&](TEncryptionFormat format) {
        if (format == TEncryptionFormat::Protected) {
            // None is known: the protected marker needs one typed, where one can be.
            if (!canPrompt()) {
                protectedLeftOut = true;
                return TLayoutSecrets{};
            }
            protectedPassword = protectedPasswordFor(std::nullopt, false);
            return TLayoutSecrets{{{}, {}, special.view(), protectedPassword.view()}, {}};
        }
        if (compatible.password.size() == 0) {
            compatible.key = cipherKeyFor(arguments);
            compatible.password = secretFor(arguments.passwordFile, settings::kEncryptionPassword, "password");
            return TLayoutSecrets{{compatible.key.view(), compatible.password.view(), special.view()}, {}};
        }
        refuseCompatibleWithoutConsent(arguments, protectedPasswordExists);
        // One password file serves both; the stored decryption password only when none is given.
        decryptPassword =
            arguments.decryptPasswordFile || !arguments.passwordFile
                ? secretFor(arguments.decryptPasswordFile, settings::kDecryptionPassword, "decryption password")
                : SecretBuffer(compatible.password.view());
        return TLayoutSecrets{{compatible.key.view(), compatible.password.view(), special.view()},
                              decryptPassword.view()};
    };
    const THidingSecrets secrets{compatible.key.view(), compatible.password.view(), special.view(),
                                 protectedPassword.view()};
    extractor.OnProgress = [&progress](std::uint64_t done, std::uint64_t total) {
        return progress(done, total);
    };
    try {
        if (isStandardOutput(output)) {
            TStandardOutputSink sink;
            extractor.Extract(carrier, sink, secrets, {});
        } else {
            extractor.Extract(carrier, output, secrets, {});
        }
    } catch (const EMessageNotFound& error) {
        if (!protectedLeftOut) {
            throw;
        }
        throw EMessageNotFound(std::string(error.what()) +
                               " A protected message is found only with its protected password: give it with "
                               "--protected-password-file FILE.");
    }
}

} // namespace velloquin::cli
