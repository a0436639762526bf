// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChunkWorkers.h"
#include "PasswordKey.h"
#include "ProtectedFormat.h"
#include "StreamKeys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace velloquin {

class TwofishGcm;

// Where the bytes of a protected stream go, in order.
using ProtectedSink = std::function<void(std::span<const std::uint8_t> bytes)>;

// How many chunks are sealed or opened at once, spread over the cores. A
// stream holds two batches, whatever its length: the helper threads work on
// one while the caller hands on the other and brings the next bytes.
inline constexpr std::size_t kChunksPerBatch = 16;

// One encryption's keys, made ahead: a fresh random salt, the keys drawn from
// what Argon2id derives from the password under it, and the header that
// commits to them. Used once, by one writer.
struct PreparedKey {
    protected_format::Header header;
    std::unique_ptr<StreamKeys> keys;
};

PreparedKey prepareKey(std::string_view password,
                       const protected_format::Argon2Cost& cost = protected_format::kDefaultCost);

// Encrypts a stream of any length into the protected format for one `use`:
// the header at once, then each chunk as soon as it is known not to be the
// last, then the last one at finish(). A hidden message's header is only its
// salt and commitment, and its cost must be kHiddenMessageCost.
class ProtectedWriter {
public:
    ProtectedWriter(std::string_view password, protected_format::StreamUse use, ProtectedSink sink,
                    const protected_format::Argon2Cost& cost = protected_format::kDefaultCost);
    ProtectedWriter(PreparedKey&& prepared, protected_format::StreamUse use, ProtectedSink sink);
    ~ProtectedWriter();
    ProtectedWriter(const ProtectedWriter&) = delete;
    ProtectedWriter& operator=(const ProtectedWriter&) = delete;

    void write(std::span<const std::uint8_t> plain);
    void finish();
    // The length of a hidden message, masked with this stream's mask.
    std::uint64_t maskLength(std::uint64_t length) const { return m_keys->maskLength(length); }

private:
    struct Batch {
        std::unique_ptr<std::uint8_t[]> plain;
        std::unique_ptr<std::uint8_t[]> sealed;
        std::size_t sealedBytes = 0;
    };

    // Starts sealing the batch being filled, hands on the one sealed before
    // it, and turns to filling that one's buffers.
    void startBatch(bool holdsLast);

    ProtectedSink m_sink;
    std::unique_ptr<StreamKeys> m_keys;
    // The use's byte, then the header: what every chunk authenticates besides itself.
    std::array<std::uint8_t, 1 + protected_format::kHeaderSize> m_associated{};
    std::size_t m_associatedSize = 0;
    std::unique_ptr<TwofishGcm> m_gcm;
    std::array<Batch, 2> m_batches;
    std::size_t m_filling = 0; // the other one is being sealed, or waits to be handed on
    bool m_sealedBefore = false;
    std::size_t m_used = 0;
    std::uint64_t m_nextChunk = 0;
    ChunkWorkers m_workers;
};

// Decrypts a protected stream written for `use`, header included, and hands
// on only chunks that verified. Before any key is derived, throws
// EProtectedFormatError at a header it does not take and ECostAboveLimit at
// one that asks for more than `costLimit`. Throws EVerificationFailed when
// the header's commitment is not the key's (before any chunk), at the first
// chunk that does not verify, and at a stream cut short or extended.
class ProtectedReader {
public:
    // `password` must stay valid until the header has arrived.
    ProtectedReader(std::string_view password, protected_format::StreamUse use, ProtectedSink sink,
                    const protected_format::Argon2Cost& costLimit = protected_format::kDefaultCostLimit);
    // Reads again a stream that another reader verified, with the keys it
    // handed on (takeKeys()): no second derivation. A header that does not
    // commit to them throws EVerificationFailed.
    ProtectedReader(std::unique_ptr<StreamKeys> keys, protected_format::StreamUse use, ProtectedSink sink);
    ~ProtectedReader();
    ProtectedReader(const ProtectedReader&) = delete;
    ProtectedReader& operator=(const ProtectedReader&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    void finish();
    // True once the header has arrived and its commitment verified.
    bool hasKey() const { return m_keys != nullptr; }
    // A hidden message's masked length, unmasked; only once hasKey().
    std::uint64_t unmaskLength(std::uint64_t masked) const { return m_keys->maskLength(masked); }
    // The keys, once finish() has verified the whole stream, for a reader
    // that reads it again; this reader is done with them.
    std::unique_ptr<StreamKeys> takeKeys() { return std::move(m_keys); }

private:
    struct Batch {
        std::unique_ptr<std::uint8_t[]> sealed;
        std::unique_ptr<std::uint8_t[]> plain;
        std::array<char, kChunksPerBatch> verified{};
        std::size_t count = 0;
        std::size_t lastSize = 0; // of its last chunk, tag included
    };

    void takeHeader();
    // Starts opening the batch being filled: `count` chunks, the last of
    // which is `lastSize` bytes long; `holdsLast` marks it the stream's last.
    // Then hands on the batch opened before it and turns to filling that one.
    void startBatch(std::size_t count, std::size_t lastSize, bool holdsLast);
    // Waits for the batch being opened; returns how many of its chunks
    // verified before the first that did not.
    std::size_t waitForOpening();
    // Hands on the first `good` chunks of `batch`; throws
    // EVerificationFailed when that is not all of them.
    void handOn(const Batch& batch, std::size_t good);

    std::string_view m_password;
    protected_format::StreamUse m_use;
    protected_format::Argon2Cost m_costLimit;
    ProtectedSink m_sink;
    // The use's byte, then the header as it arrives.
    std::array<std::uint8_t, 1 + protected_format::kHeaderSize> m_associated{};
    std::size_t m_associatedSize = 0;
    std::size_t m_headerUsed = 0;
    std::unique_ptr<StreamKeys> m_givenKeys; // from a reader before this one
    std::unique_ptr<StreamKeys> m_keys;
    std::unique_ptr<TwofishGcm> m_gcm;
    std::array<Batch, 2> m_batches;
    std::size_t m_filling = 0; // the other batch, if m_opening, is being opened
    bool m_opening = false;
    std::size_t m_used = 0;
    std::uint64_t m_nextChunk = 0;
    ChunkWorkers m_workers;
};

} // namespace velloquin
