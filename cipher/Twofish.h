// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CipherErrors.h"
#include "TwofishKeySchedule.h"
#include "TwofishTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velloquin {

class InputFile;

// The Twofish cipher component: a key schedule, an IV that doubles as the
// chaining register, and string and file operations in one of four chaining
// modes. The chain runs on from one operation to the next; SetIVString starts
// a new one.
//
// Typical use: Burn, SetKeyString, SetIVString, one or more operations, Burn.
class TTwofish {
public:
    static constexpr std::size_t ChunkSize = 4096;
    // File decryption reads this much at a time and shares it among the cores.
    static constexpr std::size_t kDecryptionPieceSize = 1024 * 1024;

    TTwofish() = default;
    ~TTwofish();
    TTwofish(const TTwofish&) = delete;
    TTwofish& operator=(const TTwofish&) = delete;

    // Read and written directly. KeySize is taken when the key is set.
    TCipherMode CipherMode = TCipherMode::ECB;
    TKeySize KeySize = TKeySize::Small128;
    TStringMode StringMode = TStringMode::smEncode;

    // When set, file operations call it once per chunk with the input bytes
    // done so far and the input's size (0 when it cannot be known). Returning
    // false stops the operation with EOperationCancelled and no output.
    std::function<bool(std::uint64_t done, std::uint64_t total)> FileProgress;

    // 1..156 bytes; only the first 16, 24 or 32 count, by KeySize.
    void SetKeyString(std::string_view key);
    // Any length: the bytes are folded by xor onto 16 bytes. Restarts the chain.
    void SetIVString(std::string_view iv);
    // Wipes key, IV and chain; the properties stay.
    void Burn() noexcept;

    // Pads to whole blocks (p bytes of value p, p = 1..16) and encrypts; in
    // smEncode the result is in the radix-64 text form. Empty in, empty out.
    std::string EncryptString(std::string_view plain);
    std::string DecryptString(std::string_view cipher);

    // The whole input padded once at its end and encrypted; no header. A
    // regular output file appears only when the whole operation succeeded.
    void EncryptFile(const std::string& inputPath, const std::string& outputPath);
    // Refuses an input whose length or padding is wrong: a damaged file, or
    // one encrypted under another key. A regular input is checked before any
    // output is written; from a pipe, what was written to a pipe or a device
    // before the end turns out wrong cannot be taken back. A wrong IV (the
    // password) cannot be detected: it garbles the first 16 bytes only.
    void DecryptFile(const std::string& inputPath, const std::string& outputPath);
    // The same from an input already opened, and perhaps peeked at.
    void DecryptFile(InputFile& input, const std::string& outputPath);

    // Encrypts or decrypts whole blocks in place, continuing the chain: what
    // the string and file operations build on.
    void EncryptBlocks(std::uint8_t* data, std::size_t blocks);
    void DecryptBlocks(std::uint8_t* data, std::size_t blocks);

    bool KeySet() const { return m_keySet; }
    bool IVSet() const { return m_ivSet; }

private:
    void CheckKeyAndIV() const;
    // Decrypts the last block of a regular input on its own and checks its padding.
    void CheckEncryptedFileEnd(const InputFile& input);
    // Writes plain and its padding to `out` (room for plain.size() + 16 bytes)
    // and encrypts it there, continuing the chain. Returns the padded size.
    std::size_t PadAndEncrypt(std::string_view plain, std::uint8_t* out);
    // Reports progress; throws EOperationCancelled when asked to stop.
    void ReportProgress(std::uint64_t done, std::uint64_t total) const;
    // Encrypts the first `count` bytes of DataBuffer, a multiple of 16.
    void EncryptBuffer(std::size_t count);

    bool m_keySet = false;
    bool m_ivSet = false;
    std::array<std::uint8_t, twofish::BlockSize> m_chainRegister{};
    twofish::KeySchedule m_schedule;
    // One file chunk plus room for the padding block.
    std::array<std::uint8_t, ChunkSize + twofish::BlockSize> m_dataBuffer{};
};

} // namespace velloquin
