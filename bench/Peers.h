// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The same Twofish-128 work done by the peer libraries, for side-by-side figures.

#include <cstddef>
#include <cstdint>
#include <gcrypt.h>
#include <nettle/twofish.h>

namespace bench {

enum class Direction { Encrypt, Decrypt };

class NettleTwofish {
public:
    explicit NettleTwofish(const std::uint8_t* key16);
    void ecb(Direction direction, std::uint8_t* data, std::size_t size);
    void cbc(Direction direction, std::uint8_t* iv, std::uint8_t* data, std::size_t size);

private:
    twofish_ctx m_context{};
};

class GcryptTwofish {
public:
    GcryptTwofish(const std::uint8_t* key16, int mode);
    ~GcryptTwofish();
    GcryptTwofish(const GcryptTwofish&) = delete;
    GcryptTwofish& operator=(const GcryptTwofish&) = delete;
    void setIV(const std::uint8_t* iv);
    void run(Direction direction, std::uint8_t* data, std::size_t size);

private:
    gcry_cipher_hd_t m_handle = nullptr;
};

} // namespace bench
