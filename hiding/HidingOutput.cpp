#include "HidingOutput.h"

#include "FileWriting.h"
#include "HidingErrors.h"
#include "SecureWipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velloquin {

namespace {

constexpr std::size_t kBufferSize = 1024 * 1024;

ReplacementFile createOutput(const std::string& path) {
    try {
        return ReplacementFile(path);
    } catch (const ReplacementFile::Error& error) {
        throw EHidingError("Cannot create the output file " + path + ": " + error.what());
    }
}

} // namespace

HidingOutput::HidingOutput(const std::string& path) : m_path(path), m_file(createOutput(path)) {
    m_buffer.reserve(kBufferSize);
}

void HidingOutput::failWriting(int error) const {
    throw EHidingError("Cannot write the output file " + m_path + ": " + std::strerror(error));
}

void HidingOutput::write(std::string_view bytes) {
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        flush();
    }
    if (bytes.size() >= kBufferSize) {
        if (!writeAll(m_file.fd(), bytes.data(), bytes.size())) {
            failWriting(errno);
        }
        startWriteback(bytes.size());
        return;
    }
    m_buffer.append(bytes);
}

void HidingOutput::flush() {
    if (!writeAll(m_file.fd(), m_buffer.data(), m_buffer.size())) {
        failWriting(errno);
    }
    startWriteback(m_buffer.size());
    secureWipe(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void HidingOutput::startWriteback(std::uint64_t size) {
    // Only a hint: the disk starts on what is written while the rest is being
    // made, so the final flush has little left to wait for.
    ::sync_file_range(m_file.fd(), static_cast<off_t>(m_written), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    m_written += size;
}

void HidingOutput::copyFrom(int fd, std::uint64_t size, const std::string& sourcePath) {
    flush();
    const std::uint64_t total = size;
    while (size > 0) {
        const ssize_t copied = ::copy_file_range(fd, nullptr, m_file.fd(), nullptr, size, 0);
        if (copied > 0) {
            size -= static_cast<std::uint64_t>(copied);
            continue;
        }
        if (copied == 0) {
            throw EHidingError("Cannot read the carrier file " + sourcePath + ": it ended early");
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            failWriting(errno);
        }
        // Across file systems, or where the kernel cannot: through a buffer.
        std::string chunk(kBufferSize, '\0');
        while (size > 0) {
            const ssize_t got = ::read(fd, chunk.data(), std::min<std::uint64_t>(size, chunk.size()));
            if (got <= 0) {
                throw EHidingError("Cannot read the carrier file " + sourcePath + ": " +
                                   (got < 0 ? std::strerror(errno) : "it ended early"));
            }
            if (!writeAll(m_file.fd(), chunk.data(), static_cast<std::size_t>(got))) {
                failWriting(errno);
            }
            size -= static_cast<std::uint64_t>(got);
        }
    }
    startWriteback(total);
}

void HidingOutput::commit() {
    flush();
    try {
        m_file.commit();
    } catch (const ReplacementFile::Error& error) {
        failWriting(error.code());
    }
}

} // namespace velloquin
