// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace velloquin {

// Overwrites memory that held key material or plaintext. explicit_bzero is a
// store the optimiser must keep even when the buffer is never read again.
void secureWipe(void* data, std::size_t size) noexcept;

} // namespace velloquin

namespace velloquin {

// Wipes a buffer when the scope ends, however it ends.
class WipeOnExit {
public:
    WipeOnExit(void* data, std::size_t size) noexcept : m_data(data), m_size(size) {}
    ~WipeOnExit() { secureWipe(m_data, m_size); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    void* m_data;
    std::size_t m_size;
};

} // namespace velloquin
