#include "FileReplace.h"

#include "StorageErrors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloquin {

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
    throw EStorageError("Could not write " + path + ": " + std::strerror(error));
}

std::string temporaryPathBeside(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// Closes the descriptor and removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pathTemplate) : m_path(std::move(pathTemplate)) {
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
    }
    ~TemporaryFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_renamed) {
            ::unlink(m_path.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool opened() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }
    void markRenamed() { m_renamed = true; }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
};

mode_t permissionsFor(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void replaceFile(const std::string& path, std::string_view content) {
    TemporaryFile file(temporaryPathBeside(path));
    if (!file.opened()) {
        fail(path, errno);
    }
    if (::fchmod(file.fd(), permissionsFor(path)) != 0) {
        fail(path, errno);
    }
    while (!content.empty()) {
        const ssize_t written = ::write(file.fd(), content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            fail(path, written < 0 ? errno : ENOSPC);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(file.fd()) != 0 || file.close() != 0) {
        fail(path, errno);
    }
    if (::rename(file.path().c_str(), path.c_str()) != 0) {
        fail(path, errno);
    }
    file.markRenamed();
}

} // namespace velloquin
