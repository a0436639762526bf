// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectedFormat.h"

#include <algorithm>
#include <string>

namespace velloquin::protected_format {

using namespace std::string_literals;

namespace {

void putLittleEndian32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t getLittleEndian32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

// Offsets of the header's fields.
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kSuiteAt = 9;
constexpr std::size_t kReservedAt = 10;
constexpr std::size_t kMemoryAt = 12;
constexpr std::size_t kPassesAt = 16;
constexpr std::size_t kLanesAt = 20;
constexpr std::size_t kSaltAt = 24;
constexpr std::size_t kCommitmentAt = 40;
static_assert(kSaltAt + kSaltSize == kCommitmentAt && kCommitmentAt + kCommitmentSize == kHeaderSize);

// "1 pass", "3 passes": a count with its noun, singular where it is one.
std::string counted(std::uint32_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string passes(std::uint32_t count) {
    return counted(count, "pass", "passes");
}

} // namespace

bool exceedsLimit(const Argon2Cost& cost, const Argon2Cost& limit) noexcept {
    return cost.memoryKiB > limit.memoryKiB || cost.passes > limit.passes || cost.lanes > limit.lanes;
}

void refuseAboveLimit(const Argon2Cost& cost, const Argon2Cost& limit) {
    if (exceedsLimit(cost, limit)) {
        throw ECostAboveLimit(cost, limit);
    }
}

std::array<std::uint8_t, kHeaderSize> serializeHeader(const Header& header) {
    std::array<std::uint8_t, kHeaderSize> bytes{};
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
    bytes[kVersionAt] = kVersion;
    bytes[kSuiteAt] = kSuite;
    putLittleEndian32(bytes.data() + kMemoryAt, header.cost.memoryKiB);
    putLittleEndian32(bytes.data() + kPassesAt, header.cost.passes);
    putLittleEndian32(bytes.data() + kLanesAt, header.cost.lanes);
    std::copy(header.salt.begin(), header.salt.end(), bytes.begin() + kSaltAt);
    std::copy(header.commitment.begin(), header.commitment.end(), bytes.begin() + kCommitmentAt);
    return bytes;
}

Header parseHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
    if (!startsWithMagic(bytes)) {
        throw EVerificationFailed();
    }
    if (bytes[kVersionAt] == kPreReleaseVersion) {
        throw EProtectedFormatError("This protected file was written by a development version of the program, "
                                    "whose format was never released, and cannot be read. Decrypt it with that "
                                    "version and encrypt it again.");
    }
    const std::uint8_t version = bytes[kVersionAt];
    if (version > kVersion) {
        throw EProtectedFormatError("This protected input was written by a newer version of the program (format "
                                    "version " +
                                    std::to_string(version) + ") and cannot be read here.");
    }
    if (version != kVersion) {
        throw EProtectedFormatError("This protected input names format version "s + std::to_string(version) +
                                    ", which no version of the program writes: it was changed, or not written by "
                                    "this program.");
    }
    if (bytes[kSuiteAt] != kSuite) {
        throw EProtectedFormatError("This protected input names cipher suite "s + std::to_string(bytes[kSuiteAt]) +
                                    ", which format version " + std::to_string(kVersion) +
                                    " does not have: it was changed, or not written by this program.");
    }
    if (bytes[kReservedAt] != 0 || bytes[kReservedAt + 1] != 0) {
        throw EProtectedFormatError("The reserved bytes of this protected input are not zero, as every version of "
                                    "the program writes them: it was changed, or not written by this program.");
    }
    Header header;
    header.cost.memoryKiB = getLittleEndian32(bytes.data() + kMemoryAt);
    header.cost.passes = getLittleEndian32(bytes.data() + kPassesAt);
    header.cost.lanes = getLittleEndian32(bytes.data() + kLanesAt);
    const Argon2Cost& cost = header.cost;
    const std::string asked = "The input asks for a password cost of "s + std::to_string(cost.memoryKiB) + " KiB, " +
                              passes(cost.passes) + " and " + counted(cost.lanes, "lane", "lanes") + ", ";
    const std::string notOurs = ": it was changed, or not written by this program.";
    if (cost.memoryKiB < kMinMemoryKiB || cost.passes < kMinPasses) {
        throw EProtectedFormatError(asked + "below the least the format allows (8 KiB and 1 pass)" + notOurs);
    }
    if (cost.memoryKiB > kMaxMemoryKiB || cost.passes > kMaxPasses) {
        throw EProtectedFormatError(asked + "beyond what this program accepts (at most 4 GiB and 64 passes)" + notOurs);
    }
    if (cost.lanes != 1) {
        throw EProtectedFormatError(asked + "where the format takes exactly 1 lane" + notOurs);
    }
    std::copy_n(bytes.begin() + kSaltAt, kSaltSize, header.salt.begin());
    std::copy_n(bytes.begin() + kCommitmentAt, kCommitmentSize, header.commitment.begin());
    return header;
}

std::array<std::uint8_t, kHiddenHeaderSize> serializeHiddenHeader(const Header& header) {
    std::array<std::uint8_t, kHiddenHeaderSize> bytes{};
    std::copy(header.salt.begin(), header.salt.end(), bytes.begin());
    std::copy(header.commitment.begin(), header.commitment.end(), bytes.begin() + kSaltSize);
    return bytes;
}

Header parseHiddenHeader(std::span<const std::uint8_t, kHiddenHeaderSize> bytes) {
    Header header;
    header.cost = kHiddenMessageCost;
    std::copy_n(bytes.begin(), kSaltSize, header.salt.begin());
    std::copy_n(bytes.begin() + kSaltSize, kCommitmentSize, header.commitment.begin());
    return header;
}

bool startsWithMagic(std::span<const std::uint8_t> bytes) noexcept {
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

std::array<std::uint8_t, kNonceSize> chunkNonce(std::uint64_t index, bool last) noexcept {
    std::array<std::uint8_t, kNonceSize> nonce{};
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[kNonceSize - 2 - i] = static_cast<std::uint8_t>(index >> (8 * i));
    }
    nonce[kNonceSize - 1] = last ? 1 : 0;
    return nonce;
}

} // namespace velloquin::protected_format

namespace velloquin {

namespace {

// Memory as the user gives it to --accept-cost: whole MiB, rounded up.
std::string mebibytes(std::uint32_t memoryKiB) {
    return std::to_string((static_cast<std::uint64_t>(memoryKiB) + 1023) / 1024);
}

// Memory for the reader: under 1 MiB in KiB, since rounding a few KiB up to
// "1 MiB" would name a cost the input never asked for; from 1 MiB in MiB,
// rounded up like the value --accept-cost takes.
std::string memoryText(std::uint32_t memoryKiB) {
    return memoryKiB < 1024 ? std::to_string(memoryKiB) + " KiB" : mebibytes(memoryKiB) + " MiB";
}

using protected_format::passes;

std::string costAboveLimit(const protected_format::Argon2Cost& cost, const protected_format::Argon2Cost& limit) {
    return "This input asks for " + memoryText(cost.memoryKiB) + " and " + passes(cost.passes) +
           " to derive its key from the password, more than the " + memoryText(limit.memoryKiB) + " and " +
           passes(limit.passes) +
           " accepted without asking. Read it only if you trust where it comes from, and then accept that cost "
           "(in velloquin-cli: --accept-cost " +
           mebibytes(cost.memoryKiB) + "," + std::to_string(cost.passes) + ").";
}

} // namespace

ECostAboveLimit::ECostAboveLimit(const protected_format::Argon2Cost& cost, const protected_format::Argon2Cost& limit)
    : EProtectedFormatError(costAboveLimit(cost, limit)), m_cost(cost) {}

} // namespace velloquin
