// SPDX-License-Identifier: GPL-3.0-or-later
#include "HidingCommands.h"

#include "CarrierExtractor.h"
#include "CommandSecrets.h"
#include "SettingsKeys.h"
#include "StandardOutputSink.h"
#include "TerminalProgress.h"

#include <iostream>

namespace velloquin::cli {

namespace {

bool isStandardOutput(const std::string& path) {
    return path == "-" || path == "/dev/stdout";
}

} // namespace

void hideCommand(const Arguments& arguments) {
    const std::string& carrier = arguments.operands[0];
    const std::string& embed = arguments.operands[1];
    const std::string& output = arguments.operands[2];
    if (arguments.compatibleFormat) {
        throw UsageError("--compatible is an option of decrypt-file only");
    }
    refuseTwoReadersOfStandardInput(arguments, embed == "-");
    const SecretBuffer key = cipherKeyFor(arguments);
    const SecretBuffer password = secretFor(arguments.passwordFile, settings::kEncryptionPassword, "password");
    const SecretBuffer special = secretFor(arguments.specialFile, {}, "special password");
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
    if (arguments.protectedFormat || arguments.compatibleFormat) {
        throw UsageError("extract recognises the format by itself; it takes no --protected or --compatible");
    }
    refuseTwoReadersOfStandardInput(arguments, false);
    const SecretBuffer key = cipherKeyFor(arguments);
    const SecretBuffer password = secretFor(arguments.passwordFile, settings::kEncryptionPassword, "password");
    // One password file serves both; the stored decryption password only when none is given.
    const SecretBuffer decryptPassword =
        arguments.decryptPasswordFile || !arguments.passwordFile
            ? secretFor(arguments.decryptPasswordFile, settings::kDecryptionPassword, "decryption password")
            : SecretBuffer(password.view());
    const SecretBuffer special = secretFor(arguments.specialFile, {}, "special password");
    const THidingSecrets secrets{key.view(), password.view(), special.view()};
    TTerminalProgress progress(showsProgress(arguments));
    TCarrierExtractor extractor;
    extractor.OnProgress = [&progress](std::uint64_t done, std::uint64_t total) {
        return progress(done, total);
    };
    if (isStandardOutput(output)) {
        TStandardOutputSink sink;
        extractor.Extract(carrier, sink, secrets, decryptPassword.view());
    } else {
        extractor.Extract(carrier, output, secrets, decryptPassword.view());
    }
}

} // namespace velloquin::cli
