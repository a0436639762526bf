// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplacementFile.h"

#include "FileWriting.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloquin {

namespace {

using Step = ReplacementFile::Step;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the destination that no other writer will pick: ".name.XXXXXX".
std::string hiddenNameBeside(const std::string& folder, const std::string& destination) {
    constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 6> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        // Only uniqueness matters here; O_EXCL and the retries catch a clash.
        const auto fallback = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::rand());
        for (std::size_t i = 0; i < random.size(); ++i) {
            random[i] = static_cast<unsigned char>(fallback >> (4 * i));
        }
    }
    std::string name = folder + "/." + fileNameOf(destination) + ".";
    for (const unsigned char byte : random) {
        name += kLetters[byte % kLetters.size()];
    }
    return name;
}

bool isMissingUnnamedFileSupport(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file behind `fd` the name `path`; fails with EEXIST when the name is taken.
bool linkUnnamedFile(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    // Without /proc the descriptor itself can be linked, by those allowed to.
    return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Makes the new name itself durable; a folder that cannot be synced is no reason to fail.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Where a chain of symbolic links ends when its last target does not exist
// yet: that target is the file to create, and the links stay. `path` itself
// when it is no link.
std::string danglingLinkTarget(const std::string& path) {
    std::string current = path;
    // As many links as the kernel follows itself (MAXSYMLINKS).
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            throw ReplacementFile::Error(Step::Create, errno);
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/')) {
            current = target;
        } else {
            current = folderOf(current).append("/").append(target);
        }
    }
    throw ReplacementFile::Error(Step::Create, ELOOP);
}

} // namespace

ReplacementFile::Error::Error(Step step, int code)
    : std::runtime_error(std::strerror(code)), m_step(step), m_code(code) {}

ReplacementFile::ReplacementFile(const std::string& path) : m_destination(path) {
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists) {
        if (!S_ISREG(info.st_mode)) {
            throw Error(Step::Create, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        }
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            throw Error(Step::Create, errno);
        }
        m_destination = resolved;
        if (::access(resolved, W_OK) != 0) {
            throw Error(Step::Create, errno);
        }
    } else {
        m_destination = danglingLinkTarget(path);
    }
    m_folder = folderOf(m_destination);

    m_fd = ::open(m_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (m_fd < 0 && isMissingUnnamedFileSupport(errno)) {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_namedPath = hiddenNameBeside(m_folder, m_destination);
            m_fd = ::open(m_namedPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) {
                break;
            }
        }
    }
    if (m_fd < 0) {
        const int error = errno;
        m_namedPath.clear();
        throw Error(Step::Create, error);
    }
    if (exists && ::fchmod(m_fd, info.st_mode & 07777) != 0) {
        const int error = errno;
        discard();
        throw Error(Step::Create, error);
    }
}

ReplacementFile::~ReplacementFile() {
    discard();
}

void ReplacementFile::discard() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_namedPath.empty()) {
        ::unlink(m_namedPath.c_str());
        m_namedPath.clear();
    }
}

void ReplacementFile::commit() {
    // The data must be on the disk before a name makes it the destination, or
    // a crash could leave an empty file where the old one was.
    if (::fdatasync(m_fd) != 0) {
        throw Error(Step::Write, errno);
    }
    if (m_namedPath.empty()) {
        linkIntoPlace();
    } else if (::rename(m_namedPath.c_str(), m_destination.c_str()) != 0) {
        throw Error(Step::Write, errno);
    }
    m_namedPath.clear();
    ::close(m_fd);
    m_fd = -1;
    syncFolder(m_folder);
}

void ReplacementFile::replaceWith(const std::string& path, std::string_view content) {
    ReplacementFile file(path);
    if (!writeAll(file.fd(), content.data(), content.size())) {
        throw Error(Step::Write, errno);
    }
    file.commit();
}

void ReplacementFile::linkIntoPlace() {
    // A new destination gets its name in one step.
    if (linkUnnamedFile(m_fd, m_destination)) {
        return;
    }
    if (errno != EEXIST) {
        throw Error(Step::Write, errno);
    }
    // An existing one is replaced by renaming over it, the only atomic way to
    // replace a name; the hidden name lives for the time of one rename.
    std::string hidden;
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = hiddenNameBeside(m_folder, m_destination);
        if (linkUnnamedFile(m_fd, hidden)) {
            break;
        }
        if (errno != EEXIST) {
            throw Error(Step::Write, errno);
        }
        hidden.clear();
    }
    if (hidden.empty()) {
        throw Error(Step::Write, EEXIST);
    }
    if (::rename(hidden.c_str(), m_destination.c_str()) != 0) {
        const int error = errno;
        ::unlink(hidden.c_str());
        throw Error(Step::Write, error);
    }
}

} // namespace velloquin
