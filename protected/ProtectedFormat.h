// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The protected format: a password-derived Twofish-256 key (Argon2id, then
// HKDF-SHA-256 for each use) and the plaintext sealed in 64 KiB chunks with
// GCM. docs/formats.md describes every byte; the constants below are the ones
// it names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velloquin::protected_format {

inline constexpr std::array<std::uint8_t, 8> kMagic = {0x89, 'V', 'L', 'Q', '\r', '\n', 0x1A, '\n'};
inline constexpr std::uint8_t kVersion = 2;
// Version 1 only ever came out of development builds: it used the Argon2id
// output itself as the key, with nothing bound to the stream's use.
inline constexpr std::uint8_t kPreReleaseVersion = 1;
// Argon2id v1.3 for the password, HKDF-SHA-256 for the keys, Twofish-256 in
// GCM for the chunks.
inline constexpr std::uint8_t kSuite = 1;

inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kCommitmentSize = 32;
inline constexpr std::size_t kHeaderSize = 72;
// A hidden message has no magic and no costs: only its salt and commitment.
inline constexpr std::size_t kHiddenHeaderSize = kSaltSize + kCommitmentSize;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kChunkSize = 64 * 1024;
inline constexpr std::size_t kSealedChunkSize = kChunkSize + kTagSize;

// The HKDF labels: every key comes from the Argon2id output through its own
// label, so that no two uses share a byte.
inline constexpr std::string_view kChunkKeyLabel = "Velloquin protected v2 chunk key";
inline constexpr std::string_view kCommitmentLabel = "Velloquin protected v2 key commitment";
inline constexpr std::string_view kLengthMaskLabel = "Velloquin protected v2 hidden length mask";

// What a stream is for. Its byte starts every chunk's associated data, so a
// stream moved from one use to another does not verify.
enum class StreamUse : std::uint8_t {
    File = 1,
    Text = 2,
    HiddenMessage = 3,
};

// Costs a header may ask for at all; beyond them it is malformed.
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

// The cost of a hidden message's stream and of its marker. A carrier stores
// no cost, so readers must know it beforehand: it is frozen, apart from the
// default above, and changing it makes every hidden message unfindable.
inline constexpr Argon2Cost kHiddenMessageCost{64 * 1024, 3, 1};

// The most a reader pays without being asked. Whoever made the input chose
// its cost, and it is paid before anything is verified, so an unchecked cost
// lets any file take gigabytes and minutes. 256 MiB and 8 passes are four
// times the default's memory and about ten times its work (some 3 s), room to
// raise the default for years, while staying within what any desktop spares
// without swapping.
inline constexpr Argon2Cost kDefaultCostLimit{256 * 1024, 8, 1};

// True when `cost` asks for more memory or more passes than `limit`.
bool exceedsLimit(const Argon2Cost& cost, const Argon2Cost& limit) noexcept;
// Throws ECostAboveLimit when `cost` exceeds `limit`.
void refuseAboveLimit(const Argon2Cost& cost, const Argon2Cost& limit);

struct Header {
    Argon2Cost cost;
    std::array<std::uint8_t, kSaltSize> salt{};
    std::array<std::uint8_t, kCommitmentSize> commitment{};
};

// The header's bytes, in the order the format gives them.
std::array<std::uint8_t, kHeaderSize> serializeHeader(const Header& header);
// Throws EVerificationFailed when the magic is not there, and
// EProtectedFormatError for a header this program cannot read: another
// version, an unknown suite, or a cost out of the bounds above.
Header parseHeader(std::span<const std::uint8_t, kHeaderSize> bytes);

// A hidden message's header: the salt, then the commitment.
std::array<std::uint8_t, kHiddenHeaderSize> serializeHiddenHeader(const Header& header);
// The cost of a hidden message is always kHiddenMessageCost.
Header parseHiddenHeader(std::span<const std::uint8_t, kHiddenHeaderSize> bytes);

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

// Thrown when a chunk or the key commitment does not verify: a wrong password
// or a changed input are indistinguishable, by design.
// `what` names the input for the message: "file" or "text".
class EVerificationFailed : public EProtectedFormatError {
public:
    explicit EVerificationFailed(std::string_view what = "file")
        : EProtectedFormatError("Wrong password, or the " + std::string(what) + " was changed.") {}
};

// The input asks for a key derivation dearer than the reader accepts without
// being asked; nothing was derived. The caller may ask the user and read again
// with `cost()` as the limit.
class ECostAboveLimit : public EProtectedFormatError {
public:
    ECostAboveLimit(const protected_format::Argon2Cost& cost, const protected_format::Argon2Cost& limit);
    const protected_format::Argon2Cost& cost() const { return m_cost; }

private:
    protected_format::Argon2Cost m_cost;
};

} // namespace velloquin
