// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFile.h"

#include "FileErrors.h"
#include "SecureWipe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloquin {

namespace {

// Large enough that system calls do not dominate, small enough that memory
// stays fixed and small whatever the file size.
constexpr std::size_t kIoBufferSize = 64 * 1024;

// "Not found" only when nothing is there: a folder, or a file the user may
// not read, calls for another remedy.
std::string openErrorText(const std::string& path, int error) {
    // ENOTDIR means some part of the path is not a folder, so nothing exists at the path either.
    if (error == ENOENT || error == ENOTDIR) {
        return fileErrorText("Twofish: Input file not found", path, error);
    }
    if (error == EISDIR) {
        return "Twofish: Input file is a folder, not a file: " + path;
    }
    return fileErrorText("Twofish: Input file cannot be opened", path, error);
}

} // namespace

InputFile::InputFile(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // A folder can be opened read-only, so fstat() on the open descriptor is what catches it, and
    // it checks the very file that will be read.
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // The reason is taken before close() can change errno: open()'s error, EISDIR for a
        // folder, or fstat()'s error.
        const int error = m_fd < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        throw EFileError(openErrorText(path, error));
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    // Pipes, terminals and devices leave the size empty, so readLastBytes() refuses them.
    if (S_ISREG(info.st_mode)) {
        m_regularSize = static_cast<std::uint64_t>(info.st_size);
    }
    // The buffer is left uninitialised; m_touched records how much of it later needs wiping.
    m_buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kIoBufferSize);
}

InputFile::~InputFile() {
    secureWipe(m_buffer.get(), m_touched);
    ::close(m_fd);
}

std::size_t InputFile::readSome(std::uint8_t* destination, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(m_fd, destination, size);
        if (got >= 0) {
            m_endOfFile = got == 0;
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw EFileError(fileErrorText("Twofish: Error reading input file", m_path, errno));
        }
    }
}

bool InputFile::fill() {
    m_begin = 0;
    // Once the end was seen, no further read is made: a terminal would otherwise wait for more
    // input.
    m_end = m_endOfFile ? 0 : readSome(m_buffer.get(), kIoBufferSize);
    m_touched = std::max(m_touched, m_end);
    return m_end > 0;
}

std::size_t InputFile::read(std::uint8_t* destination, std::size_t size) {
    std::size_t copied = 0;
    while (copied < size) {
        // Large reads skip the buffer: copying through it would cost as much
        // again as the read itself.
        if (m_begin == m_end && size - copied >= kIoBufferSize && !m_endOfFile) {
            const std::size_t got = readSome(destination + copied, size - copied);
            copied += got;
            if (got == 0) {
                break;
            }
            continue;
        }
        // Buffer empty and nothing left: the count copied so far is returned, shorter than asked.
        if (m_begin == m_end && !fill()) {
            break;
        }
        // With 100 bytes wanted and 30 buffered, 30 are taken and the next pass refills the
        // buffer.
        const std::size_t take = std::min(size - copied, m_end - m_begin);
        std::memcpy(destination + copied, m_buffer.get() + m_begin, take);
        m_begin += take;
        copied += take;
    }
    return copied;
}

bool InputFile::readLastBytes(std::uint8_t* destination, std::size_t size) const {
    // Uses the size recorded at opening, so later growth of the file is not seen.
    if (!m_regularSize || *m_regularSize < size) {
        return false;
    }
    // For a 1000-byte file and 32 bytes, reading starts at offset 968.
    auto offset = static_cast<off_t>(*m_regularSize - size);
    while (size > 0) {
        // pread() leaves the file position that read() uses untouched, so buffered reading goes on
        // where it was.
        const ssize_t got = ::pread(m_fd, destination, size, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // No byte at all means the file is now shorter than the recorded size.
            return false;
        }
        destination += got;
        offset += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

std::size_t InputFile::peek(std::uint8_t* destination, std::size_t size) {
    size = std::min(size, kIoBufferSize);
    // Unread bytes move to the start so that `size` bytes fit in one piece: with 4000 bytes left
    // at offset 60000 and 16 KiB wanted, they go to offset 0 and the rest is read after them.
    if (m_end - m_begin < size) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // A pipe may deliver fewer bytes per read than asked, so reading goes on until enough arrive
    // or the file ends.
    while (m_end < size && !m_endOfFile) {
        m_end += readSome(m_buffer.get() + m_end, kIoBufferSize - m_end);
        m_touched = std::max(m_touched, m_end);
    }
    const std::size_t available = std::min(size, m_end - m_begin);
    std::memcpy(destination, m_buffer.get() + m_begin, available);
    return available;
}

bool InputFile::atEnd() {
    // A byte still buffered answers false without reading; otherwise a refill tries, and what it
    // fetches stays buffered for the next read().
    return m_begin == m_end && !fill();
}

} // namespace velloquin
