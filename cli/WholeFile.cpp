// SPDX-License-Identifier: GPL-3.0-or-later
#include "WholeFile.h"

#include "AtomicOutputFile.h"
#include "SecureWipe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace velloquin::cli {

namespace {

// A file opened for reading to its end, or standard input, which stays open.
class InputDescriptor {
public:
    // "-" stands for standard input, which the destructor leaves open; any other path is opened
    // read-only. A failed open throws through fail(), whose errno still comes from open().
    explicit InputDescriptor(const std::string& path)
        : m_standardInput(path == "-"), m_name(m_standardInput ? "standard input" : path),
          m_fd(m_standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (m_fd < 0) {
            fail("cannot open");
        }
    }
    ~InputDescriptor() {
        if (!m_standardInput) {
            ::close(m_fd);
        }
    }
    InputDescriptor(const InputDescriptor&) = delete;
    InputDescriptor& operator=(const InputDescriptor&) = delete;

    const std::string& name() const { return m_name; }

    // Up to `size` bytes; 0 at the end.
    std::size_t read(char* destination, std::size_t size) const {
        // A read interrupted by a signal (EINTR) is tried again; any other error throws, and a
        // short count is returned as it is.
        for (;;) {
            const ssize_t got = ::read(m_fd, destination, size);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                fail("cannot read");
            }
        }
    }

private:
    // errno is read when the message is built, so fail() must come straight after the failing
    // call.
    [[noreturn]] void fail(const char* action) const {
        throw std::runtime_error(std::string(action) + " " + m_name + ": " + std::strerror(errno));
    }

    bool m_standardInput;
    std::string m_name;
    int m_fd;
};

} // namespace

SecretString readWholeFile(const std::string& path) {
    const InputDescriptor input(path);
    SecretString content;
    char chunk[64 * 1024];
    const WipeOnExit wipeChunk(chunk, sizeof chunk);
    try {
        // The loop stops at the first read that returns 0, so an empty file gives an empty
        // content.
        while (const std::size_t got = input.read(chunk, sizeof chunk)) {
            content.append(chunk, got);
        }
    } catch (...) {
        // A failed read or append discards the partial content, so it is wiped before the
        // exception goes on.
        secureWipe(content.data(), content.size());
        throw;
    }
    return content;
}

SecretBuffer readWholeSecretFile(const std::string& path) {
    const InputDescriptor input(path);
    SecretBuffer secret;
    // Each read fills part of the buffer's free room and grows it by that many bytes. End of file
    // before the buffer is full returns what was read.
    while (!secret.full()) {
        const std::size_t got = input.read(secret.room(), secret.roomSize());
        if (got == 0) {
            return secret;
        }
        secret.grow(got);
    }
    // Once the buffer is full, one more byte tells a file of exactly its capacity (read gives 0,
    // accepted) from a longer one (rejected).
    char probe = 0;
    if (input.read(&probe, 1) == 0) {
        return secret;
    }
    // The probe byte may be part of the secret, so it is wiped before throwing.
    secureWipe(&probe, 1);
    throw std::runtime_error(input.name() + " is longer than 64 KiB; a password or key file holds only the secret");
}

void writeWholeFile(const std::string& path, std::string_view content) {
    // "-" becomes "/dev/stdout" so that standard output goes through the same write and commit
    // steps as a file.
    AtomicOutputFile output(path == "-" ? "/dev/stdout" : path);
    output.write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    output.commit();
}

} // namespace velloquin::cli
