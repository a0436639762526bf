// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace velloquin {

// A secret (a password, a key) in a buffer allocated once at its full
// capacity and wiped when released. It never grows, so no reallocation ever
// leaves a copy of the secret behind in freed memory.
class SecretBuffer {
public:
    // Far beyond any typed password or key file; a file this long is not a secret.
    static constexpr std::size_t kCapacity = 64 * 1024;

    SecretBuffer();
    explicit SecretBuffer(std::string_view text); // throws std::length_error beyond kCapacity
    ~SecretBuffer();
    SecretBuffer(SecretBuffer&& other) noexcept;
    SecretBuffer& operator=(SecretBuffer&& other) noexcept;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    std::string_view view() const { return {m_data.get(), m_size}; }
    std::size_t size() const { return m_size; }
    bool full() const { return m_size == kCapacity; }

    // The free room after the text, to read into; grow() takes what was put
    // there. Only bytes that grow() took are wiped: put nothing else there.
    char* room() { return m_data.get() + m_size; }
    std::size_t roomSize() const { return kCapacity - m_size; }
    void grow(std::size_t count) {
        m_size += count;
        m_touched = std::max(m_touched, m_size);
    }
    void shrink(std::size_t count) { m_size -= count; }

private:
    void wipe() noexcept;

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    // How far the buffer ever held the secret: wiping the untouched rest of
    // its 64 KiB would cost every command a few dozen fresh pages.
    std::size_t m_touched = 0;
};

} // namespace velloquin
