// SPDX-License-Identifier: GPL-3.0-or-later
#include "RereadableInput.h"

#include "SecureWipe.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velloquin::cli {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

// Whether `text` holds a line end after a character that is not blank.
bool holdsLineThatIsNotBlank(std::string_view text) {
    const std::size_t content = text.find_first_not_of(" \t\r\n");
    return content != std::string_view::npos && text.find('\n', content) != std::string_view::npos;
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

} // namespace

RereadableInput::RereadableInput(const std::string& path)
    : m_name(path == "-" ? "standard input" : path),
      m_fd(path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)), m_ownsFd(path != "-") {
    if (m_fd < 0) {
        fail("cannot open");
    }
    struct stat info {};
    m_regular = ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode);
    // Standard input redirected from a file may begin further on than its first byte.
    m_start = m_regular ? ::lseek(m_fd, 0, SEEK_CUR) : 0;
    m_regular = m_regular && m_start >= 0;
}

RereadableInput::~RereadableInput() {
    if (m_ownsFd) {
        ::close(m_fd);
    }
    if (m_spoolFd >= 0) {
        ::close(m_spoolFd);
    }
}

void RereadableInput::fail(const std::string& action) const {
    throw std::runtime_error(action + " " + m_name + ": " + std::strerror(errno));
}

std::size_t RereadableInput::read(char* destination, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(m_fd, destination, size);
        if (got >= 0) {
            if (m_spoolFd >= 0) {
                writeToSpool({destination, static_cast<std::size_t>(got)});
            }
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            fail("cannot read");
        }
    }
}

void RereadableInput::keep(std::string_view alreadyRead) {
    if (m_regular) {
        return;
    }
    m_spoolFd = ::open(temporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (m_spoolFd < 0) {
        fail("cannot keep " + m_name + " for a second reading: no temporary file in " + temporaryFolder() + " for");
    }
    writeToSpool(alreadyRead);
}

void RereadableInput::writeToSpool(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(m_spoolFd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            fail("cannot keep " + m_name + " for a second reading in " + temporaryFolder() + ", reading");
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void RereadableInput::rewind() {
    if (!m_regular) {
        if (m_ownsFd) {
            ::close(m_fd);
        }
        // The spool is the input from now on.
        m_fd = std::exchange(m_spoolFd, -1);
        m_ownsFd = true;
    }
    if (::lseek(m_fd, m_regular ? m_start : 0, SEEK_SET) < 0) {
        fail("cannot read again");
    }
}

SecretString readFirstLine(RereadableInput& input) {
    SecretString text;
    char chunk[kChunkSize];
    const WipeOnExit wipeChunk(chunk, sizeof chunk);
    while (!holdsLineThatIsNotBlank(text)) {
        const std::size_t got = input.read(chunk, sizeof chunk);
        if (got == 0) {
            break;
        }
        text.append(chunk, got);
    }
    return text;
}

void readRest(RereadableInput& input, SecretString& text) {
    char chunk[kChunkSize];
    const WipeOnExit wipeChunk(chunk, sizeof chunk);
    while (const std::size_t got = input.read(chunk, sizeof chunk)) {
        text.append(chunk, got);
    }
}

} // namespace velloquin::cli
