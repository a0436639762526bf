// SPDX-License-Identifier: GPL-3.0-or-later
#include "Peers.h"

#include <nettle/cbc.h>
#include <stdexcept>

namespace bench {

NettleTwofish::NettleTwofish(const std::uint8_t* key16) {
    twofish_set_key(&m_context, 16, key16);
}

void NettleTwofish::ecb(Direction direction, std::uint8_t* data, std::size_t size) {
    if (direction == Direction::Encrypt) {
        twofish_encrypt(&m_context, size, data, data);
    } else {
        twofish_decrypt(&m_context, size, data, data);
    }
}

void NettleTwofish::cbc(Direction direction, std::uint8_t* iv, std::uint8_t* data, std::size_t size) {
    if (direction == Direction::Encrypt) {
        cbc_encrypt(&m_context, reinterpret_cast<nettle_cipher_func*>(twofish_encrypt), TWOFISH_BLOCK_SIZE, iv, size,
                    data, data);
    } else {
        cbc_decrypt(&m_context, reinterpret_cast<nettle_cipher_func*>(twofish_decrypt), TWOFISH_BLOCK_SIZE, iv, size,
                    data, data);
    }
}

GcryptTwofish::GcryptTwofish(const std::uint8_t* key16, int mode) {
    if (!gcry_check_version(nullptr) || gcry_cipher_open(&m_handle, GCRY_CIPHER_TWOFISH128, mode, 0) != 0 ||
        gcry_cipher_setkey(m_handle, key16, 16) != 0) {
        throw std::runtime_error("libgcrypt has no Twofish-128");
    }
}

GcryptTwofish::~GcryptTwofish() {
    gcry_cipher_close(m_handle);
}

void GcryptTwofish::setIV(const std::uint8_t* iv) {
    gcry_cipher_setiv(m_handle, iv, 16);
}

void GcryptTwofish::run(Direction direction, std::uint8_t* data, std::size_t size) {
    if (direction == Direction::Encrypt) {
        gcry_cipher_encrypt(m_handle, data, size, nullptr, 0);
    } else {
        gcry_cipher_decrypt(m_handle, data, size, nullptr, 0);
    }
}

} // namespace bench
