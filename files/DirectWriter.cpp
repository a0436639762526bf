// SPDX-License-Identifier: GPL-3.0-or-later
#include "DirectWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velloquin {

bool DirectWriter::canGoDirect(const std::uint8_t* data, std::size_t size) const {
    return m_allowed && size % kAlignment == 0 && m_offset % static_cast<off_t>(kAlignment) == 0 &&
           reinterpret_cast<std::uintptr_t>(data) % kAlignment == 0;
}

void DirectWriter::setDirect(bool direct) noexcept {
    if (direct == m_direct) {
        return;
    }
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags >= 0 && ::fcntl(m_fd, F_SETFL, direct ? flags | O_DIRECT : flags & ~O_DIRECT) == 0) {
        m_direct = direct;
    } else if (direct) {
        m_allowed = false; // this file system keeps every write in the page cache
    }
}

bool DirectWriter::write(const std::uint8_t* data, std::size_t size) noexcept {
    while (size > 0) {
        setDirect(canGoDirect(data, size));
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno == EINVAL && m_direct && m_allowed) {
            // The device wants a larger alignment than ours: use the page cache from now on.
            m_allowed = false;
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        m_offset += written;
    }
    return true;
}

} // namespace velloquin
