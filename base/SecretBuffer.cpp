// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretBuffer.h"

#include "SecureWipe.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace velloquin {

SecretBuffer::SecretBuffer() : m_data(std::make_unique_for_overwrite<char[]>(kCapacity)) {}

SecretBuffer::SecretBuffer(std::string_view text) : SecretBuffer() {
    if (text.size() > kCapacity) {
        throw std::length_error("a secret longer than 64 KiB");
    }
    std::memcpy(m_data.get(), text.data(), text.size());
    m_size = text.size();
    m_touched = m_size;
}

SecretBuffer::~SecretBuffer() {
    wipe();
}

SecretBuffer::SecretBuffer(SecretBuffer&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)),
      m_touched(std::exchange(other.m_touched, 0)) {}

SecretBuffer& SecretBuffer::operator=(SecretBuffer&& other) noexcept {
    if (this != &other) {
        wipe();
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        m_touched = std::exchange(other.m_touched, 0);
    }
    return *this;
}

void SecretBuffer::wipe() noexcept {
    if (m_data) {
        secureWipe(m_data.get(), m_touched);
    }
    m_size = 0;
    m_touched = 0;
}

} // namespace velloquin
