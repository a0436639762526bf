// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileWriting.h"

#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace velloquin {

bool writeAll(int fd, const void* data, std::size_t size) noexcept {
    const auto* next = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        // Interrupted before any byte was taken: the same bytes are written again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                // A zero-byte write sets no errno, so ENOSPC gives the caller a reason.
                errno = ENOSPC;
            }
            return false;
        }
        // After a partial write, say 10 of 16 bytes, the loop writes the remaining 6 from the 11th
        // byte.
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace velloquin
