// SPDX-License-Identifier: GPL-3.0-or-later
#include "CarrierExtractor.h"

#include "CarrierFiles.h"
#include "CarrierMarker.h"
#include "CipherErrors.h"
#include "HiddenLines.h"
#include "HidingErrors.h"
#include "HidingOutput.h"
#include "ProgramCipher.h"
#include "ProtectedMarker.h"
#include "ProtectedStream.h"
#include "StringPieces.h"
#include "Twofish.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velloquin {

namespace {

// An output file created only once there is something to write, so that a
// carrier without a message never creates one.
class OutputFileSink : public THidingSink {
public:
    explicit OutputFileSink(std::string path) : m_path(std::move(path)) {}
    void write(std::string_view bytes) override { output().write(bytes); }
    void commit() override { output().commit(); }

private:
    HidingOutput& output() {
        if (!m_output) {
            m_output.emplace(m_path);
        }
        return *m_output;
    }
    std::string m_path;
    std::optional<HidingOutput> m_output;
};

// Large reads keep the extraction at the speed of the decryption.
constexpr std::size_t kReadSize = 1024 * 1024;

} // namespace

void TCarrierExtractor::report(std::uint64_t done, std::uint64_t total) const {
    if (OnProgress && !OnProgress(done, total)) {
        throw EOperationCancelled("Twofish: Operation cancelled");
    }
}

std::optional<std::uint64_t> TCarrierExtractor::FindMarker(HidingInput& carrier, std::string_view marker,
                                                           std::uint64_t from) {
    // Each chunk is searched together with the last M - 1 bytes of the one
    // before, so a marker across the border is found, and found first.
    std::string buffer(ScanChunkSize + marker.size(), '\0');
    std::uint64_t bufferOffset = from;
    std::size_t kept = 0;
    report(from, carrier.size());
    for (;;) {
        const std::size_t got = carrier.readAt(buffer.data() + kept, ScanChunkSize, bufferOffset + kept);
        if (got == 0) {
            report(carrier.size(), carrier.size());
            return std::nullopt;
        }
        const std::size_t filled = kept + got;
        const void* hit = ::memmem(buffer.data(), filled, marker.data(), marker.size());
        if (hit != nullptr) {
            return bufferOffset + static_cast<std::uint64_t>(static_cast<const char*>(hit) - buffer.data());
        }
        report(bufferOffset + filled, carrier.size());
        kept = std::min(filled, marker.size() - 1);
        std::memmove(buffer.data(), buffer.data() + filled - kept, kept);
        bufferOffset += filled - kept;
    }
}

std::uint64_t TCarrierExtractor::Extract(const std::string& carrierPath, const std::string& outputPath,
                                         const THidingSecrets& secrets, std::string_view decryptPassword,
                                         const protected_format::Argon2Cost& costLimit) {
    if (HidingInput(carrierPath, "carrier", HidingInput::Kind::RegularFile).isSameFileAs(outputPath)) {
        throw EHidingError("The output file " + outputPath + " is the carrier file; choose another output file");
    }
    OutputFileSink sink(outputPath);
    return Extract(carrierPath, sink, secrets, decryptPassword, costLimit);
}

std::uint64_t TCarrierExtractor::Extract(const std::string& carrierPath, THidingSink& output,
                                         const THidingSecrets& secrets, std::string_view decryptPassword,
                                         const protected_format::Argon2Cost& costLimit) {
    if (secrets.specialPassword.size() < kMinSpecialPasswordLength) {
        throw EHidingError("Sorry, the length of the Special Password needs to be at least 10 characters.");
    }
    HidingInput carrier(carrierPath, "carrier", HidingInput::Kind::RegularFile);
    // A protected message is looked for first; a carrier made in the
    // compatible format holds no protected marker.
    const std::string protectedMarker = ProtectedCarrierMarker(secrets.specialPassword);
    const auto secretsFor = [&](TEncryptionFormat format) {
        return SecretsFor ? SecretsFor(format) : TLayoutSecrets{secrets, decryptPassword};
    };
    if (const auto at = FindMarker(carrier, protectedMarker)) {
        const TLayoutSecrets chosen = secretsFor(TEncryptionFormat::Protected);
        return extractProtected(carrier, *at + protectedMarker.size(), output, chosen.decryptPassword, costLimit);
    }
    const TLayoutSecrets chosen = secretsFor(TEncryptionFormat::Compatible);
    TTwofish cipher;
    const std::string marker =
        CarrierMarker(cipher, chosen.secrets.key, chosen.secrets.password, secrets.specialPassword);
    const auto found = FindMarker(carrier, marker);
    if (!found) {
        throw EHidingError("No hidden message found in " + carrierPath + " with this special password.");
    }
    if (OnStep) {
        OnStep(THidingStep::MarkerFound);
    }
    // The layout has no length: a message ends where the next one with the
    // same marker begins, or else at the end of the file.
    const std::uint64_t messageStart = *found + marker.size();
    const std::uint64_t messageEnd = FindMarker(carrier, marker, messageStart).value_or(carrier.size());

    prepareProgramCipher(cipher, chosen.secrets.key, chosen.decryptPassword);
    // Each line is decrypted as it is read, however long it is; nothing is
    // committed before the last one is known to be good.
    std::uint64_t written = 0;
    int lineNumber = 0;
    bool lineStarted = false;
    TStringDecryptor decryptor(cipher, [&](std::string_view plain) {
        output.write(plain);
        written += plain.size();
    });
    const auto startLine = [&] {
        if (!lineStarted) {
            lineStarted = true;
            ++lineNumber;
            if (lineNumber > 1) {
                output.write("\r\n");
                written += 2;
            }
        }
    };
    const auto endLine = [&] {
        try {
            decryptor.End();
        } catch (const std::exception& error) {
            throw EHidingError("Line " + std::to_string(lineNumber) + " of the hidden message: " + error.what());
        }
        lineStarted = false;
    };
    bool lastLine = false;
    CrLfLineSplitter lines(
        [&](std::string_view piece) {
            startLine();
            decryptor.Feed(piece);
        },
        [&] {
            // A line break after the last line ends it and adds no empty line.
            if (lastLine && !lineStarted && lineNumber > 0) {
                return;
            }
            startLine();
            endLine();
        });
    std::string chunk(kReadSize, '\0');
    for (std::uint64_t offset = messageStart; offset < messageEnd;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), messageEnd - offset));
        const std::size_t got = carrier.readAt(chunk.data(), wanted, offset);
        if (got == 0) {
            break;
        }
        lines.feed({chunk.data(), got});
        offset += got;
        // The scan is done; the bar stays full while the message is decrypted.
        report(carrier.size(), carrier.size());
    }
    lastLine = true;
    lines.finish();
    cipher.Burn();
    if (OnStep) {
        OnStep(THidingStep::Syncing);
    }
    output.commit();
    return written;
}

std::uint64_t TCarrierExtractor::extractProtected(HidingInput& carrier, std::uint64_t lengthAt, THidingSink& output,
                                                  std::string_view decryptPassword,
                                                  const protected_format::Argon2Cost& costLimit) {
    using protected_format::kHiddenHeaderSize;
    if (OnStep) {
        OnStep(THidingStep::MarkerFound);
    }
    std::uint64_t written = 0;
    ProtectedReader reader(
        decryptPassword, protected_format::StreamUse::HiddenMessage,
        [&](std::span<const std::uint8_t> plain) {
            output.write({reinterpret_cast<const char*>(plain.data()), plain.size()});
            written += plain.size();
        },
        costLimit);
    try {
        // The masked length, then the salt and the commitment: the key comes
        // first, since only it unmasks the length.
        std::array<std::uint8_t, kProtectedLengthSize + kHiddenHeaderSize> start{};
        if (carrier.readAt(reinterpret_cast<char*>(start.data()), start.size(), lengthAt) != start.size()) {
            throw EVerificationFailed();
        }
        reader.write(std::span(start).subspan(kProtectedLengthSize));
        std::uint64_t masked = 0;
        for (std::size_t i = kProtectedLengthSize; i-- > 0;) {
            masked = (masked << 8) | start[i];
        }
        const std::uint64_t length = reader.unmaskLength(masked);
        const std::uint64_t begin = lengthAt + kProtectedLengthSize;
        if (length < kHiddenHeaderSize || length > carrier.size() - begin) {
            throw EVerificationFailed();
        }
        std::string chunk(kReadSize, '\0');
        const std::uint64_t end = begin + length;
        for (std::uint64_t offset = begin + kHiddenHeaderSize; offset < end;) {
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - offset));
            const std::size_t got = carrier.readAt(chunk.data(), wanted, offset);
            if (got == 0) {
                break;
            }
            reader.write({reinterpret_cast<const std::uint8_t*>(chunk.data()), got});
            offset += got;
            report(carrier.size(), carrier.size());
        }
        reader.finish();
    } catch (const ECostAboveLimit&) {
        throw;
    } catch (const EProtectedFormatError& error) {
        throw EHidingError(error.what());
    }
    if (OnStep) {
        OnStep(THidingStep::Syncing);
    }
    output.commit();
    return written;
}

} // namespace velloquin
