// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace velloquin {

// Writes a new regular file past the page cache where the file system allows
// it. A large output must reach the disk before it is named anyway, and
// copying it into the page cache first costs the processor about as much as
// decrypting it, time the cipher needs. Pieces whose size, offset or address
// the device cannot take directly, and file systems that refuse direct
// writes, go through the page cache as usual.
class DirectWriter {
public:
    // Memory, offsets and sizes aligned to this suit every common device.
    static constexpr std::size_t kAlignment = 4096;

    // With `allowed` false every write goes through the page cache.
    // The descriptor may stay in direct mode afterwards; syncing it works the same.
    DirectWriter(int fd, bool allowed) : m_fd(fd), m_allowed(allowed) {}
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;

    // Writes all `size` bytes; false with errno set when the file refused them.
    bool write(const std::uint8_t* data, std::size_t size) noexcept;

private:
    bool canGoDirect(const std::uint8_t* data, std::size_t size) const;
    void setDirect(bool direct) noexcept;

    int m_fd;
    bool m_allowed;
    bool m_direct = false;
    off_t m_offset = 0;
};

} // namespace velloquin
