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

[[noreturn]] void throwSystemError(const std::string& action, const std::string& name) {
    std::string message = action;
    message.append(" ").append(name).append(": ").append(std::strerror(errno));
    throw std::runtime_error(message);
}

} // namespace

std::string readWholeFile(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throwSystemError("cannot open", name);
    }
    std::string content;
    char chunk[64 * 1024];
    const WipeOnExit wipeChunk(chunk, sizeof chunk);
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            content.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            secureWipe(content.data(), content.size());
            if (!standardInput) {
                ::close(fd);
            }
            errno = error;
            throwSystemError("cannot read", name);
        }
    }
    if (!standardInput) {
        ::close(fd);
    }
    return content;
}

void writeWholeFile(const std::string& path, const std::string& content) {
    AtomicOutputFile output(path == "-" ? "/dev/stdout" : path);
    output.write(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    output.commit();
}

} // namespace velloquin::cli
