// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChunkWorkers.h"
#include "PasswordKey.h"
#include "ProtectedFormat.h"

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

// How many chunks are sealed or opened at once, spread over the cores: the
// memory a stream holds is this many chunks, whatever its length.
inline constexpr std::size_t kChunksPerBatch = 16;

// One encryption's key, made ahead: a fresh random salt and the key Argon2id
// derives from the password under it. Used once, by one writer.
struct PreparedKey {
    protected_format::Header header;
    std::unique_ptr<PasswordKey> key;
};

PreparedKey prepareKey(std::string_view password,
                       const protected_format::Argon2Cost& cost = protected_format::kDefaultCost);

// Encrypts a stream of any length into the protected format: the header at
// once, then each chunk as soon as it is known not to be the last, then the
// last one at finish().
class ProtectedWriter {
public:
    ProtectedWriter(std::string_view password, ProtectedSink sink,
                    const protected_format::Argon2Cost& cost = protected_format::kDefaultCost);
    ProtectedWriter(PreparedKey&& prepared, ProtectedSink sink);
    ~ProtectedWriter();
    ProtectedWriter(const ProtectedWriter&) = delete;
    ProtectedWriter& operator=(const ProtectedWriter&) = delete;

    void write(std::span<const std::uint8_t> plain);
    void finish();

private:
    void sealBatch(std::size_t bytes, bool holdsLast);

    ProtectedSink m_sink;
    std::array<std::uint8_t, protected_format::kHeaderSize> m_header{};
    std::unique_ptr<TwofishGcm> m_gcm;
    std::unique_ptr<std::uint8_t[]> m_plain;
    std::unique_ptr<std::uint8_t[]> m_sealed;
    std::size_t m_used = 0;
    std::uint64_t m_nextChunk = 0;
    ChunkWorkers m_workers;
};

// Decrypts a protected stream, header included, and hands on only chunks
// that verified. Throws EVerificationFailed at the first chunk that does not,
// at a stream cut short or extended, and EProtectedFormatError at a header it
// does not take, before any key is derived.
class ProtectedReader {
public:
    // `password` must stay valid until the header has arrived.
    ProtectedReader(std::string_view password, ProtectedSink sink);
    ~ProtectedReader();
    ProtectedReader(const ProtectedReader&) = delete;
    ProtectedReader& operator=(const ProtectedReader&) = delete;

    void write(std::span<const std::uint8_t> bytes);
    void finish();

private:
    void takeHeader();
    // Opens `count` chunks from m_sealed, the last of which is `lastSize`
    // bytes long (tag included); `holdsLast` marks it the stream's last.
    void openBatch(std::size_t count, std::size_t lastSize, bool holdsLast);

    std::string_view m_password;
    ProtectedSink m_sink;
    std::array<std::uint8_t, protected_format::kHeaderSize> m_header{};
    std::size_t m_headerUsed = 0;
    std::unique_ptr<TwofishGcm> m_gcm;
    std::unique_ptr<std::uint8_t[]> m_sealed;
    std::unique_ptr<std::uint8_t[]> m_plain;
    std::size_t m_used = 0;
    std::uint64_t m_nextChunk = 0;
    ChunkWorkers m_workers;
};

} // namespace velloquin
