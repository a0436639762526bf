// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectedStream.h"

#include "PasswordKey.h"
#include "SecureWipe.h"
#include "TwofishGcm.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velloquin {

namespace {

using namespace protected_format;

constexpr std::size_t kPlainBatch = kChunksPerBatch * kChunkSize;
constexpr std::size_t kSealedBatch = kChunksPerBatch * kSealedChunkSize;

// The hidden layout has a header size of its own; the associated data is always one use byte
// followed by this many header bytes.
std::size_t headerSizeOf(StreamUse use) {
    return use == StreamUse::HiddenMessage ? kHiddenHeaderSize : kHeaderSize;
}

} // namespace

// Each call draws a fresh salt, so two calls with the same password give different keys and
// commitments. The derivation runs here, under `cost`, and the header records that cost so a
// reader can repeat it.
PreparedKey prepareKey(std::string_view password, const Argon2Cost& cost) {
    PreparedKey prepared;
    prepared.header.cost = cost;
    fillRandom(prepared.header.salt);
    prepared.keys = std::make_unique<StreamKeys>(PasswordKey(password, prepared.header.salt, cost));
    prepared.header.commitment = prepared.keys->commitment();
    return prepared;
}

ProtectedWriter::ProtectedWriter(std::string_view password, StreamUse use, ProtectedSink sink, const Argon2Cost& cost)
    : ProtectedWriter(prepareKey(password, cost), use, std::move(sink)) {}

// m_gcm is built from m_keys in this list, which works only because m_keys is declared before
// m_gcm.
ProtectedWriter::ProtectedWriter(PreparedKey&& prepared, StreamUse use, ProtectedSink sink)
    : m_sink(std::move(sink)), m_keys(std::move(prepared.keys)),
      m_gcm(std::make_unique<TwofishGcm>(m_keys->chunkKey())) {
    for (Batch& batch : m_batches) {
        batch.plain = std::make_unique_for_overwrite<std::uint8_t[]>(kPlainBatch);
        batch.sealed = std::make_unique_for_overwrite<std::uint8_t[]>(kSealedBatch);
    }
    // Byte 0 is the use and is never sent to the sink: the reader puts its own use there, so a
    // stream written for one use does not verify when read for another.
    m_associated[0] = static_cast<std::uint8_t>(use);
    if (use == StreamUse::HiddenMessage) {
        // Nothing in a carrier says what cost it took: readers assume the hidden layout's own.
        if (prepared.header.cost != kHiddenMessageCost) {
            throw std::invalid_argument("A hidden message is always written at the hidden layout's cost.");
        }
        const auto header = serializeHiddenHeader(prepared.header);
        std::copy(header.begin(), header.end(), m_associated.begin() + 1);
    } else {
        const auto header = serializeHeader(prepared.header);
        std::copy(header.begin(), header.end(), m_associated.begin() + 1);
    }
    // Only the header goes to the sink, at once, before any chunk.
    m_associatedSize = 1 + headerSizeOf(use);
    m_sink({m_associated.data() + 1, m_associatedSize - 1});
}

// Only the plaintext buffers are wiped. The workers must be stopped first, or a helper could still
// be sealing from a buffer being cleared.
ProtectedWriter::~ProtectedWriter() {
    // The helpers may still read a batch's plaintext.
    m_workers.finish();
    for (Batch& batch : m_batches) {
        secureWipe(batch.plain.get(), kPlainBatch);
    }
}

void ProtectedWriter::write(std::span<const std::uint8_t> plain) {
    while (!plain.empty()) {
        // A full batch is sealed only once more bytes come: until then its
        // last chunk may be the stream's last.
        if (m_used == kPlainBatch) {
            startBatch(false);
        }
        // With m_used at kPlainBatch - 10 and 100 bytes coming, 10 fill the batch and the loop
        // turns; startBatch(false) then seals it, and the other 90 go into the other batch.
        const std::size_t taken = std::min(plain.size(), kPlainBatch - m_used);
        std::memcpy(m_batches[m_filling].plain.get() + m_used, plain.data(), taken);
        m_used += taken;
        plain = plain.subspan(taken);
    }
}

// Seals whatever the filling batch holds, even zero bytes, as the stream's last. startBatch hands
// on the batch before it and flips m_filling, so the batch just started is now at 1 - m_filling,
// and it is sent once the workers are done.
void ProtectedWriter::finish() {
    startBatch(true);
    m_workers.finish();
    const Batch& last = m_batches[1 - m_filling];
    m_sink({last.sealed.get(), last.sealedBytes});
}

void ProtectedWriter::startBatch(bool holdsLast) {
    Batch& batch = m_batches[m_filling];
    const std::size_t bytes = m_used;
    // The last batch has at least one chunk, empty when the stream is.
    const std::size_t chunks = std::max<std::size_t>(1, (bytes + kChunkSize - 1) / kChunkSize);
    const std::uint64_t first = m_nextChunk;
    m_nextChunk += chunks;
    batch.sealedBytes = bytes + chunks * kTagSize;

    // Read before it is set below, so the first batch hands nothing on.
    const bool sealedBefore = m_sealedBefore;
    // Waits for the other batch's sealing. Only then can its sealed bytes go to the sink and its
    // plain buffer be filled again after the flip.
    m_workers.finish();
    // Each helper seals chunk i into its own slot. The nonce takes the chunk's index in the whole
    // stream and whether it is the last, so a moved chunk, or a middle chunk passed off as the
    // last, is opened under a different nonce.
    m_workers.start(chunks, [this, &batch, bytes, chunks, first, holdsLast](std::size_t i) {
        const std::size_t begin = i * kChunkSize;
        const std::size_t size = std::min(kChunkSize, bytes - begin);
        const bool last = holdsLast && i + 1 == chunks;
        m_gcm->seal(chunkNonce(first + i, last), {m_associated.data(), m_associatedSize},
                    {batch.plain.get() + begin, size}, batch.sealed.get() + i * kSealedChunkSize);
    });
    m_sealedBefore = true;
    // The filling batch is now the one whose sealing ended at the wait above; its sealed bytes are
    // sent before write() overwrites its buffers.
    m_filling = 1 - m_filling;
    m_used = 0;
    if (sealedBefore) {
        const Batch& previous = m_batches[m_filling];
        m_sink({previous.sealed.get(), previous.sealedBytes});
    }
}

// The header size, and so m_associatedSize, follows from `use` alone, fixed before any byte
// arrives.
ProtectedReader::ProtectedReader(std::string_view password, StreamUse use, ProtectedSink sink,
                                 const Argon2Cost& costLimit)
    : m_password(password), m_use(use), m_costLimit(costLimit), m_sink(std::move(sink)),
      m_associatedSize(1 + headerSizeOf(use)) {
    for (Batch& batch : m_batches) {
        batch.sealed = std::make_unique_for_overwrite<std::uint8_t[]>(kSealedBatch);
        batch.plain = std::make_unique_for_overwrite<std::uint8_t[]>(kPlainBatch);
    }
    m_associated[0] = static_cast<std::uint8_t>(use);
}

ProtectedReader::ProtectedReader(std::unique_ptr<StreamKeys> keys, StreamUse use, ProtectedSink sink)
    // No derivation is paid for: any cost a header may ask for will do.
    : ProtectedReader(std::string_view(), use, std::move(sink), Argon2Cost{kMaxMemoryKiB, kMaxPasses, 1}) {
    m_givenKeys = std::move(keys);
}

ProtectedReader::~ProtectedReader() {
    // The helpers may still write a batch's plaintext.
    m_workers.finish();
    for (Batch& batch : m_batches) {
        secureWipe(batch.plain.get(), kPlainBatch);
    }
}

// The first bytes complete the header, and takeHeader() may throw there. A full sealed batch is
// opened only when more bytes follow, so the stream's last batch is always left for finish().
void ProtectedReader::write(std::span<const std::uint8_t> bytes) {
    const std::size_t headerSize = m_associatedSize - 1;
    if (m_headerUsed < headerSize) {
        const std::size_t taken = std::min(bytes.size(), headerSize - m_headerUsed);
        std::memcpy(m_associated.data() + 1 + m_headerUsed, bytes.data(), taken);
        m_headerUsed += taken;
        bytes = bytes.subspan(taken);
        if (m_headerUsed == headerSize) {
            takeHeader();
        }
    }
    while (!bytes.empty()) {
        if (m_used == kSealedBatch) {
            startBatch(kChunksPerBatch, kSealedChunkSize, false);
        }
        const std::size_t taken = std::min(bytes.size(), kSealedBatch - m_used);
        std::memcpy(m_batches[m_filling].sealed.get() + m_used, bytes.data(), taken);
        m_used += taken;
        bytes = bytes.subspan(taken);
    }
}

// The header is parsed and its cost checked against the limit before any derivation, so a header
// asking for too much costs nothing. m_gcm is set only once the commitment matches; finish()
// relies on that to tell that no header arrived.
void ProtectedReader::takeHeader() {
    const std::uint8_t* header = m_associated.data() + 1;
    const Header parsed =
        m_use == StreamUse::HiddenMessage
            ? parseHiddenHeader(std::span<const std::uint8_t, kHiddenHeaderSize>(header, kHiddenHeaderSize))
            : parseHeader(std::span<const std::uint8_t, kHeaderSize>(header, kHeaderSize));
    refuseAboveLimit(parsed.cost, m_costLimit);
    auto keys = m_givenKeys ? std::move(m_givenKeys)
                            : std::make_unique<StreamKeys>(PasswordKey(m_password, parsed.salt, parsed.cost));
    // The password is no longer needed once the keys exist.
    m_password = {};
    // Checked before any chunk: without it, GCM would let a crafted stream
    // open under two passwords to two plaintexts.
    if (!keys->commitsTo(parsed.commitment)) {
        throw EVerificationFailed();
    }
    m_gcm = std::make_unique<TwofishGcm>(keys->chunkKey());
    m_keys = std::move(keys);
}

void ProtectedReader::finish() {
    // No header, or no last chunk after it: the stream was cut.
    if (!m_gcm || m_used == 0) {
        throw EVerificationFailed();
    }
    // For m_used = kSealedChunkSize + kTagSize + 3, count is 2 and lastSize is kTagSize + 3: a
    // last chunk with 3 plain bytes. A lastSize below kTagSize cannot hold a tag.
    const std::size_t count = (m_used + kSealedChunkSize - 1) / kSealedChunkSize;
    const std::size_t lastSize = m_used - (count - 1) * kSealedChunkSize;
    // Only an empty stream ends in an empty chunk.
    if (lastSize < kTagSize || (lastSize == kTagSize && m_nextChunk + count > 1)) {
        throw EVerificationFailed();
    }
    startBatch(count, lastSize, true);
    // The batch before was already handed on by startBatch(); only this last one remains.
    const std::size_t good = waitForOpening();
    handOn(m_batches[1 - m_filling], good);
}

void ProtectedReader::startBatch(std::size_t count, std::size_t lastSize, bool holdsLast) {
    // Waits for the batch opened before, if any. A chunk of it that did not verify ends the stream
    // here, before any new opening starts.
    const bool openedBefore = m_opening;
    std::size_t goodBefore = 0;
    if (openedBefore) {
        goodBefore = waitForOpening();
        // No later batch is started after a chunk that did not verify: what
        // verified before it is handed on here, and handOn() throws.
        if (const Batch& before = m_batches[1 - m_filling]; goodBefore < before.count) {
            handOn(before, goodBefore);
        }
    }

    Batch& batch = m_batches[m_filling];
    batch.count = count;
    batch.lastSize = lastSize;
    // Cleared so that no flag left from the batch that used these buffers before is counted.
    batch.verified.fill(0);
    const std::uint64_t first = m_nextChunk;
    m_nextChunk += count;
    // count and lastSize are set on the batch before the helpers start, and each helper writes
    // only its own flag and plaintext slot.
    m_workers.start(count, [this, &batch, first, holdsLast](std::size_t i) {
        const std::size_t size = i + 1 == batch.count ? batch.lastSize : kSealedChunkSize;
        const bool last = holdsLast && i + 1 == batch.count;
        batch.verified[i] =
            m_gcm->open(chunkNonce(first + i, last), {m_associated.data(), m_associatedSize},
                        {batch.sealed.get() + i * kSealedChunkSize, size}, batch.plain.get() + i * kChunkSize)
                ? 1
                : 0;
    });
    m_opening = true;
    // After the flip, m_filling names the batch opened before. Its plaintext is handed on below,
    // and only then does write() refill its sealed buffer.
    m_filling = 1 - m_filling;
    m_used = 0;
    // The batch before verified whole: it is handed on while the helpers open this one.
    if (openedBefore) {
        handOn(m_batches[m_filling], goodBefore);
    }
}

std::size_t ProtectedReader::waitForOpening() {
    m_workers.finish();
    m_opening = false;
    // startBatch() flipped m_filling after starting this batch, so the one being opened is the
    // other.
    const Batch& batch = m_batches[1 - m_filling];
    const auto end = batch.verified.begin() + static_cast<std::ptrdiff_t>(batch.count);
    // Flags 1, 1, 0, 1 give 2: chunks after the first failure are never handed on, even those that
    // verified.
    return static_cast<std::size_t>(std::find(batch.verified.begin(), end, 0) - batch.verified.begin());
}

void ProtectedReader::handOn(const Batch& batch, std::size_t good) {
    if (good > 0) {
        // Only a batch's last chunk can be short. With good == count == 3 and lastSize = kTagSize
        // + 7, this is 2 * kChunkSize + 7. With good < count, every good chunk is full: good *
        // kChunkSize.
        const std::size_t plainBytes =
            (good - 1) * kChunkSize + (good == batch.count ? batch.lastSize - kTagSize : kChunkSize);
        m_sink({batch.plain.get(), plainBytes});
    }
    if (good < batch.count) {
        throw EVerificationFailed();
    }
}

} // namespace velloquin
