// SPDX-License-Identifier: GPL-3.0-or-later
#include "Twofish.h"

#include "AtomicOutputFile.h"
#include "ChunkWorkers.h"
#include "InputFile.h"
#include "Radix64.h"
#include "SecureWipe.h"
#include "SlicedDecryption.h"
#include "TwofishModes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace velloquin {

using twofish::BlockSize;

namespace {

constexpr std::size_t kLineBufferSize = 1024;

std::uint8_t* bytesOf(std::string& text) {
    return reinterpret_cast<std::uint8_t*>(text.data());
}

[[noreturn]] void throwNotEncryptedLength() {
    throw EInputError("Twofish: Input file is not an encrypted file - its length is not a positive "
                      "multiple of 16 bytes");
}

[[noreturn]] void throwBadPadding() {
    throw EInputError("Twofish: Input file could not be decrypted - it is damaged, or was not "
                      "encrypted with this cipher key");
}

// The padding length that ends the decrypted `block`: 1 to 16 bytes, all of
// that value. 0 when the block does not end in valid padding.
std::size_t paddingOf(const std::uint8_t* block) {
    const std::uint8_t padding = block[BlockSize - 1];
    // Every padding byte must equal the count, not only the last one: a block ending in five bytes
    // of 05 is valid, while one ending 05 05 04 05 05 gives 0.
    const bool valid = padding >= 1 && padding <= BlockSize &&
                       std::all_of(block + BlockSize - padding, block + BlockSize,
                                   [padding](std::uint8_t byte) { return byte == padding; });
    return valid ? padding : 0;
}

} // namespace

TTwofish::~TTwofish() {
    // Burn clears the key schedule and the chain register, and the data buffer is wiped as well,
    // so nothing keyed or processed outlives the object.
    Burn();
    secureWipe(m_dataBuffer.data(), m_dataBuffer.size());
}

void TTwofish::SetKeyString(std::string_view key) {
    if (key.empty() || key.size() > twofish::MaxKeyLength) {
        throw EKeyError("Twofish: Key must be between 1 and 156 bytes");
    }
    // KeySize selects the schedule that is built from the key bytes. m_keySet lets CheckKeyAndIV
    // refuse every operation until this call has succeeded.
    twofish::InitKey(m_schedule, KeySize, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    m_keySet = true;
}

void TTwofish::SetIVString(std::string_view iv) {
    // The IV is XOR-folded into one block. A 20-byte IV puts bytes 0-15 in place and XORs bytes
    // 16-19 into bytes 0-3. An empty IV leaves an all-zero chain and still counts as set.
    m_chainRegister.fill(0);
    for (std::size_t i = 0; i < iv.size(); ++i) {
        m_chainRegister[i % BlockSize] ^= static_cast<std::uint8_t>(iv[i]);
    }
    m_ivSet = true;
}

void TTwofish::Burn() noexcept {
    secureWipe(m_chainRegister.data(), m_chainRegister.size());
    secureWipe(&m_schedule, sizeof m_schedule);
    // Clearing the flags makes every operation throw EKeyError until a new key and IV are given,
    // which is why prepareProgramCipher calls Burn before keying.
    m_keySet = false;
    m_ivSet = false;
}

void TTwofish::CheckKeyAndIV() const {
    if (!m_keySet) {
        throw EKeyError("Twofish: Key not set");
    }
    // ECB chains nothing, so it needs only a key.
    if (CipherMode != TCipherMode::ECB && !m_ivSet) {
        throw EKeyError("Twofish: IV not set");
    }
}

void TTwofish::ReportProgress(std::uint64_t done, std::uint64_t total) const {
    // A false return from FileProgress cancels by throwing, so the caller's output.commit() is
    // never reached.
    if (FileProgress && !FileProgress(done, total)) {
        throw EOperationCancelled("Twofish: Operation cancelled");
    }
}

void TTwofish::EncryptBuffer(std::size_t count) {
    CheckKeyAndIV();
    // count must be whole blocks; EncryptFile pads the final read before it calls this.
    twofish::EncryptBlocks(CipherMode, m_schedule, m_chainRegister.data(), m_dataBuffer.data(), count / BlockSize);
}

void TTwofish::EncryptBlocks(std::uint8_t* data, std::size_t blocks) {
    CheckKeyAndIV();
    twofish::EncryptBlocks(CipherMode, m_schedule, m_chainRegister.data(), data, blocks);
}

void TTwofish::DecryptBlocks(std::uint8_t* data, std::size_t blocks) {
    CheckKeyAndIV();
    twofish::DecryptBlocks(CipherMode, m_schedule, m_chainRegister.data(), data, blocks);
}

std::size_t TTwofish::PadAndEncrypt(std::string_view plain, std::uint8_t* out) {
    // No key check here; callers make it. The padding is always 1 to 16 bytes: 20 bytes get 12
    // bytes of value 12 (32 in all), and 16 bytes get a whole block of 16s. out needs room for
    // plain.size() + padding.
    const std::size_t padding = BlockSize - plain.size() % BlockSize;
    std::memcpy(out, plain.data(), plain.size());
    std::memset(out + plain.size(), static_cast<int>(padding), padding);
    const std::size_t size = plain.size() + padding;
    twofish::EncryptBlocks(CipherMode, m_schedule, m_chainRegister.data(), out, size / BlockSize);
    return size;
}

std::string TTwofish::EncryptString(std::string_view plain) {
    CheckKeyAndIV();
    if (plain.empty()) {
        return {};
    }
    // This is the size PadAndEncrypt produces: 20 bytes give (1 + 1) × 16 = 32.
    const std::size_t paddedSize = (plain.size() / BlockSize + 1) * BlockSize;
    // The stack path covers plain texts of up to 1,023 bytes, which pad to at most 1,024.
    if (StringMode == TStringMode::smEncode && paddedSize <= kLineBufferSize) {
        // Editor lines are short: encrypting them on the stack leaves the text
        // form as the only allocation. The buffer holds ciphertext only.
        std::uint8_t line[kLineBufferSize];
        return Radix64Encode({reinterpret_cast<const char*>(line), PadAndEncrypt(plain, line)});
    }
    std::string cipher(paddedSize, '\0');
    PadAndEncrypt(plain, bytesOf(cipher));
    if (StringMode == TStringMode::smEncode) {
        return Radix64Encode(cipher);
    }
    return cipher;
}

std::string TTwofish::DecryptString(std::string_view cipher) {
    CheckKeyAndIV();
    if (cipher.empty()) {
        return {};
    }
    // In radix-64 mode a foreign character decodes as 0, so damage shows only as wrong bytes or as
    // the length errors below.
    std::string plain = StringMode == TStringMode::smEncode ? Radix64Decode(cipher) : std::string(cipher);
    if (plain.size() < BlockSize) {
        throw EInputError("Twofish: Input not valid - too short");
    }
    if (plain.size() % BlockSize != 0) {
        throw EInputError("Twofish: Input not valid - not a whole number of 16-byte blocks (truncated or damaged)");
    }
    twofish::DecryptBlocks(CipherMode, m_schedule, m_chainRegister.data(), bytesOf(plain), plain.size() / BlockSize);
    // No further check: a wrong key or IV gives wrong bytes, not an error.
    const auto last = static_cast<std::uint8_t>(plain.back());
    // A last byte of 1 to 16 removes that many bytes, and any other value removes one. The bytes
    // before it are not checked, unlike paddingOf for files.
    plain.erase(plain.size() - (last >= 1 && last <= BlockSize ? last : 1));
    return plain;
}

void TTwofish::EncryptFile(const std::string& inputPath, const std::string& outputPath) {
    CheckKeyAndIV();
    InputFile input(inputPath);
    AtomicOutputFile output(outputPath, &input);
    const WipeOnExit wipeBuffer(m_dataBuffer.data(), m_dataBuffer.size());
    // Inputs without a regular size, such as pipes, report a total of 0 to FileProgress.
    const std::uint64_t total = input.regularSize().value_or(0);
    std::uint64_t done = 0;
    bool atEnd = false;
    // The body runs at least once, so an empty input still yields one block of sixteen 16s.
    while (!atEnd) {
        ReportProgress(done, total);
        std::size_t count = input.read(m_dataBuffer.data(), ChunkSize);
        done += count;
        atEnd = input.atEnd();
        if (atEnd) {
            const std::size_t padding = BlockSize - count % BlockSize;
            std::memset(m_dataBuffer.data() + count, static_cast<int>(padding), padding);
            count += padding;
        }
        // The chain register carries over between calls, so the reads encrypt as one continuous
        // chain.
        EncryptBuffer(count);
        output.write(m_dataBuffer.data(), count);
    }
    ReportProgress(done, total);
    output.commit();
}

void TTwofish::CheckEncryptedFileEnd(const InputFile& input) {
    // Callers invoke this only when regularSize has a value.
    const std::uint64_t size = *input.regularSize();
    if (size == 0 || size % BlockSize != 0) {
        throwNotEncryptedLength();
    }
    // The last block decrypts on its own from the block before it (or the IV)
    // in every mode but OFB, whose key stream needs the whole file.
    if (CipherMode == TCipherMode::OFB) {
        return;
    }
    std::array<std::uint8_t, 2 * BlockSize> tail{};
    const WipeOnExit wipeTail(tail.data(), tail.size());
    // A one-block file has no ciphertext before its last block, so its chain stays the IV copied
    // below. For a 48-byte file the tail is blocks 2 and 3, and block 2 chains block 3.
    const std::size_t tailSize = size >= tail.size() ? tail.size() : BlockSize;
    if (!input.readLastBytes(tail.data(), tailSize)) {
        return; // the reading pass reports what went wrong
    }
    // This is a copy, because the real chain register must still hold the IV for the full
    // decryption pass.
    std::array<std::uint8_t, BlockSize> chain = m_chainRegister;
    const WipeOnExit wipeChain(chain.data(), chain.size());
    if (tailSize == tail.size()) {
        std::copy_n(tail.data(), BlockSize, chain.data());
    }
    std::uint8_t* last = tail.data() + tailSize - BlockSize;
    twofish::DecryptBlocks(CipherMode, m_schedule, chain.data(), last, 1);
    if (paddingOf(last) == 0) {
        throwBadPadding();
    }
}

// Opens the input, then uses the overload that takes an InputFile, which a caller can also open
// itself.
void TTwofish::DecryptFile(const std::string& inputPath, const std::string& outputPath) {
    CheckKeyAndIV();
    InputFile input(inputPath);
    DecryptFile(input, outputPath);
}

void TTwofish::DecryptFile(InputFile& input, const std::string& outputPath) {
    CheckKeyAndIV();
    // Decryption runs on every core; the page cache would compete with it.
    AtomicOutputFile output(outputPath, &input, BackgroundWriter::PageCache::BypassWhenPossible);
    // A file can be refused before any output is written, which matters when
    // the output is a pipe or a terminal that cannot take back what it got.
    if (input.regularSize()) {
        CheckEncryptedFileEnd(input);
    }
    // Large pieces, so that every core gets a slice of each; a small file
    // needs no more than its size, and wiping less starts the command faster.
    const std::size_t pieceSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(kDecryptionPieceSize, input.regularSize().value_or(kDecryptionPieceSize)));
    // The memory is left uninitialised to avoid an extra write pass; wipeBuffer clears it on every
    // exit path.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(pieceSize);
    const WipeOnExit wipeBuffer(buffer.get(), pieceSize);
    std::optional<ChunkWorkers> workers;
    const std::uint64_t total = input.regularSize().value_or(0);
    std::uint64_t done = 0;
    bool atEnd = false;
    bool empty = true;
    while (!atEnd) {
        ReportProgress(done, total);
        std::size_t count = input.read(buffer.get(), pieceSize);
        done += count;
        atEnd = input.atEnd();
        // empty stays true only while every read so far returned nothing, so an input without
        // bytes is refused. Otherwise a count that is not whole blocks means a truncated file.
        empty = empty && count == 0;
        if (count % BlockSize != 0 || empty) {
            throwNotEncryptedLength();
        }
        // Workers start only once a second piece is known to follow, so input read in one piece
        // decrypts on this thread without starting any.
        if (!workers && !atEnd) {
            workers.emplace();
        }
        if (workers) {
            // decryptInSlices leaves the chain at the piece's last ciphertext block, so the next
            // piece continues the CBC or CFB chain.
            decryptInSlices(CipherMode, m_schedule, m_chainRegister.data(), buffer.get(), count / BlockSize, *workers);
        } else {
            twofish::DecryptBlocks(CipherMode, m_schedule, m_chainRegister.data(), buffer.get(), count / BlockSize);
        }
        if (atEnd) {
            // Only the final piece holds the padding; for a regular file CheckEncryptedFileEnd has
            // already tested it before output began.
            const std::size_t padding = paddingOf(buffer.get() + count - BlockSize);
            if (padding == 0) {
                throwBadPadding();
            }
            count -= padding;
        }
        output.write(buffer.get(), count);
    }
    ReportProgress(done, total);
    // Reached only after the padding passed, so a refused input never replaces the output.
    output.commit();
}

} // namespace velloquin
