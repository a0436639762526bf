// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The protected format: a password-derived Twofish-256 key (Argon2id) and
// the plaintext sealed in 64 KiB chunks with GCM. docs/formats.md describes
// every byte; the constants below are the ones it names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velloquin::protected_format {

inline constexpr std::array<std::uint8_t, 8> kMagic = {0x89, 'V', 'L', 'Q', '\r', '\n', 0x1A, '\n'};
inline constexpr std::uint8_t kVersion = 1;
// Argon2id v1.3 for the key, Twofish-256 in GCM for the chunks.
inline constexpr std::uint8_t kSuite = 1;

inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kHeaderSize = 40;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kChunkSize = 64 * 1024;
inline constexpr std::size_t kSealedChunkSize = kChunkSize + kTagSize;

// Costs a header may ask for; beyond them it is refused before any work.
inline constexpr std::uint32_t kMinMemoryKiB = 8;
inline constexpr std::uint32_t kMaxMemoryKiB = 4u * 1024 * 1024; // 4 GiB
inline constexpr std::uint32_t kMinPasses = 1;
inline constexpr std::uint32_t kMaxPasses = 64;

// What one Argon2id derivation costs.
struct Argon2Cost {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 1;
    bool operator==(const Argon2Cost&) const = default;
};

// The cost of new encryptions: 64 MiB and 3 passes take about 0.3 s on a
// 2-core machine of 2026 and can be raised later, since readers take the cost
// from the header.
inline constexpr Argon2Cost kDefaultCost{64 * 1024, 3, 1};

struct Header {
    Argon2Cost cost;
    std::array<std::uint8_t, kSaltSize> salt{};
};

// The header's bytes, in the order the format gives them.
std::array<std::uint8_t, kHeaderSize> serializeHeader(const Header& header);
// Throws EVerificationFailed when the magic is not there, and
// EProtectedFormatError for a header this program cannot read: a newer
// version, an unknown suite, or a cost out of the bounds above.
Header parseHeader(std::span<const std::uint8_t, kHeaderSize> bytes);

// True when `bytes` begins with the magic; fewer than 8 bytes never do.
bool startsWithMagic(std::span<const std::uint8_t> bytes) noexcept;

// The nonce of chunk `index`: 11 bytes of the index, big-endian, then 1 for
// the last chunk and 0 for any other.
std::array<std::uint8_t, kNonceSize> chunkNonce(std::uint64_t index, bool last) noexcept;

} // namespace velloquin::protected_format

namespace velloquin {

// The protected input cannot be read: a wrong password, a changed, cut or
// extended input, or a header this program does not take. The message says
// which, for a person; it never holds a secret.
class EProtectedFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when a chunk does not verify: a wrong password or a changed input
// are indistinguishable, by design.
// `what` names the input for the message: "file" or "text".
class EVerificationFailed : public EProtectedFormatError {
public:
    explicit EVerificationFailed(std::string_view what = "file")
        : EProtectedFormatError("Wrong password, or the " + std::string(what) + " was changed.") {}
};

} // namespace velloquin
