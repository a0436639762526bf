// SPDX-License-Identifier: GPL-3.0-or-later
#include "HidingCommands.h"

#include "CarrierExtractor.h"
#include "CommandSecrets.h"
#include "SettingsKeys.h"
#include "StandardOutputSink.h"
#include "TerminalProgress.h"

#include <iostream>
#include <stdexcept>

namespace velloquin::cli {

namespace {

bool isStandardOutput(const std::string& path) {
    return path == "-" || path == "/dev/stdout";
}

// The special password makes the marker that anyone holding the carrier can
// test guesses against cheaply; it must not also be the message's password.
void refuseSpecialEqualTo(const SecretBuffer& special, const SecretBuffer& password) {
    if (special.view() == password.view()) {
        throw std::runtime_error("the special password is the same as the protected password; choose another, "
                                 "since the marker it makes lets a guess at it be tested quickly");
    }
}

} // namespace

void hideCommand(const Arguments& arguments) {
    const std::string& carrier = arguments.operands[0];
    const std::string& embed = arguments.operands[1];
    const std::string& output = arguments.operands[2];
    if (arguments.compatibleFormat) {
        throw UsageError("--compatible is an option of decrypt-file only");
    }
    if (arguments.acceptCost) {
        throw UsageError("--accept-cost is an option of decrypt-file and decrypt-text only");
    }
    refuseTwoReadersOfStandardInput(arguments, embed == "-");
    // The protected layout needs neither the cipher key nor the compatible format's password.
    const SecretBuffer key = arguments.protectedFormat ? SecretBuffer() : cipherKeyFor(arguments);
    const SecretBuffer password = arguments.protectedFormat
                                      ? protectedPasswordFor(arguments, PasswordUse::Encryption)
                                      : secretFor(arguments.passwordFile, settings::kEncryptionPassword, "password");
    const SecretBuffer special = secretFor(arguments.specialFile, {}, "special password");
    if (arguments.protectedFormat) {
        refuseSpecialEqualTo(special, password);
    }
    const THidingSecrets secrets{key.view(), password.view(), special.view()};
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
    if (arguments.compatibleFormat) {
        throw UsageError("extract recognises the format by itself; it takes no --compatible");
    }
    if (arguments.acceptCost) {
        throw UsageError("--accept-cost is an option of decrypt-file and decrypt-text only: a protected hidden "
                         "message always takes the default cost");
    }
    refuseTwoReadersOfStandardInput(arguments, false);
    const SecretBuffer special = secretFor(arguments.specialFile, {}, "special password");
    // The other secrets are read once the layout of the message is known:
    // a protected message needs neither the cipher key nor "ep" and "dp".
    SecretBuffer key;
    SecretBuffer password;
    SecretBuffer decryptPassword;
    TTerminalProgress progress(showsProgress(arguments));
    TCarrierExtractor extractor;
    extractor.SecretsFor = [&](TEncryptionFormat format) {
        if (format == TEncryptionFormat::Protected) {
            decryptPassword = protectedPasswordFor(arguments, PasswordUse::Decryption);
            refuseSpecialEqualTo(special, decryptPassword);
            return TLayoutSecrets{{}, decryptPassword.view()};
        }
        checkCompatibleInput(arguments, "the hidden message");
        if (key.size() == 0) {
            key = cipherKeyFor(arguments);
            password = secretFor(arguments.passwordFile, settings::kEncryptionPassword, "password");
        }
        // One password file serves both; the stored decryption password only when none is given.
        decryptPassword =
            arguments.decryptPasswordFile || !arguments.passwordFile
                ? secretFor(arguments.decryptPasswordFile, settings::kDecryptionPassword, "decryption password")
                : SecretBuffer(password.view());
        return TLayoutSecrets{{key.view(), password.view(), special.view()}, decryptPassword.view()};
    };
    // Secrets given in files cost nothing to read: with them the compatible
    // marker joins the protected one, and the carrier is scanned once.
    if (arguments.keyFile && arguments.passwordFile && !arguments.protectedFormat) {
        key = cipherKeyFor(arguments);
        password = secretFor(arguments.passwordFile, settings::kEncryptionPassword, "password");
    }
    const THidingSecrets secrets{key.view(), password.view(), special.view()};
    extractor.OnProgress = [&progress](std::uint64_t done, std::uint64_t total) {
        return progress(done, total);
    };
    if (isStandardOutput(output)) {
        TStandardOutputSink sink;
        extractor.Extract(carrier, sink, secrets, {});
    } else {
        extractor.Extract(carrier, output, secrets, {});
    }
}

} // namespace velloquin::cli
