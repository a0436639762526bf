// SPDX-License-Identifier: GPL-3.0-or-later
#include "HidingOutput.h"

#include "FileWriting.h"
#include "HidingErrors.h"
#include "SecureWipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloquin {

namespace {

constexpr std::size_t kBufferSize = 1024 * 1024;

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

} // namespace

bool isWrittenInPlace(const std::string& path) {
    struct stat info {};
    return path == kStandardOutput ||
           (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

int openInPlace(const std::string& path) {
    return path == kStandardOutput ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                   : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
}

HidingOutput::HidingOutput(const std::string& path) : m_path(path) {
    if (isWrittenInPlace(path)) {
        m_spoolFd = ::open(temporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
        if (m_spoolFd < 0) {
            throw EHidingError("Cannot create the output file " + path + ": no temporary file in " + temporaryFolder() +
                               ": " + std::strerror(errno));
        }
    } else {
        try {
            m_file.emplace(path);
        } catch (const ReplacementFile::Error& error) {
            throw EHidingError("Cannot create the output file " + path + ": " + error.what());
        }
    }
    m_buffer.reserve(kBufferSize);
}

HidingOutput::~HidingOutput() {
    if (m_spoolFd >= 0) {
        ::close(m_spoolFd);
    }
}

void HidingOutput::failWriting(int error) const {
    throw EHidingError("Cannot write the output file " + m_path + ": " + std::strerror(error));
}

void HidingOutput::write(std::string_view bytes) {
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        flush();
    }
    if (bytes.size() >= kBufferSize) {
        if (!writeAll(fd(), bytes.data(), bytes.size())) {
            failWriting(errno);
        }
        startWriteback(bytes.size());
        return;
    }
    m_buffer.append(bytes);
}

void HidingOutput::rewriteAt(std::uint64_t offset, std::string_view bytes) {
    flush();
    errno = 0;
    if (::pwrite(fd(), bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
        failWriting(errno == 0 ? EIO : errno);
    }
}

void HidingOutput::flush() {
    if (!writeAll(fd(), m_buffer.data(), m_buffer.size())) {
        failWriting(errno);
    }
    startWriteback(m_buffer.size());
    secureWipe(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void HidingOutput::startWriteback(std::uint64_t size) {
    // Only a hint: the disk starts on what is written while the rest is being
    // made, so the final flush has little left to wait for.
    if (m_file) {
        ::sync_file_range(fd(), static_cast<off_t>(m_written), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    }
    m_written += size;
}

void HidingOutput::copyFrom(int source, std::uint64_t size, const std::string& sourcePath) {
    flush();
    const std::uint64_t total = size;
    while (size > 0) {
        const ssize_t copied = ::copy_file_range(source, nullptr, fd(), nullptr, size, 0);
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
            const ssize_t got = ::read(source, chunk.data(), std::min<std::uint64_t>(size, chunk.size()));
            if (got <= 0) {
                throw EHidingError("Cannot read the carrier file " + sourcePath + ": " +
                                   (got < 0 ? std::strerror(errno) : "it ended early"));
            }
            if (!writeAll(fd(), chunk.data(), static_cast<std::size_t>(got))) {
                failWriting(errno);
            }
            size -= static_cast<std::uint64_t>(got);
        }
    }
    startWriteback(total);
}

void HidingOutput::commit() {
    flush();
    if (!m_file) {
        copySpoolToDestination();
        return;
    }
    try {
        m_file->commit();
    } catch (const ReplacementFile::Error& error) {
        failWriting(error.code());
    }
}

void HidingOutput::copySpoolToDestination() {
    const int destination = openInPlace(m_path);
    if (destination < 0) {
        throw EHidingError("Cannot create the output file " + m_path + ": " + std::strerror(errno));
    }
    const auto fail = [&](int error) {
        ::close(destination);
        failWriting(error);
    };
    off_t offset = 0;
    bool kernelCopy = true;
    std::string chunk;
    while (static_cast<std::uint64_t>(offset) < m_written) {
        const std::uint64_t left = m_written - static_cast<std::uint64_t>(offset);
        if (kernelCopy) {
            const ssize_t sent = ::sendfile(destination, m_spoolFd, &offset, std::min<std::uint64_t>(left, 1U << 30));
            if (sent > 0 || (sent < 0 && errno == EINTR)) {
                continue;
            }
            if (sent == 0 || (errno != EINVAL && errno != ENOSYS)) {
                fail(sent == 0 ? EIO : errno);
            }
            // Some devices take no sendfile: through a buffer.
            kernelCopy = false;
            chunk.resize(kBufferSize);
        }
        const ssize_t got = ::pread(m_spoolFd, chunk.data(), std::min<std::uint64_t>(left, chunk.size()), offset);
        if (got <= 0) {
            fail(got < 0 ? errno : EIO);
        }
        if (!writeAll(destination, chunk.data(), static_cast<std::size_t>(got))) {
            fail(errno);
        }
        offset += got;
    }
    if (::close(destination) != 0 && errno != EINTR) {
        failWriting(errno);
    }
}

} // namespace velloquin
