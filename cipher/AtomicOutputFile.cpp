#include "AtomicOutputFile.h"

#include "CipherErrors.h"
#include "InputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloquin {

namespace {

constexpr const char* kStandardOutput = "/dev/stdout";

[[noreturn]] void throwWriteError() {
    throw EFileError(kErrorWritingOutputFile);
}
[[noreturn]] void throwCannotOpenOutput() {
    throw EFileError("Twofish: Could not open output file");
}

std::string directoryOf(const std::string& path) {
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

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& path, const InputFile* input) : m_finalPath(path) {
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && input != nullptr && info.st_dev == input->device() && info.st_ino == input->inode()) {
        throw EFileError("Twofish: The output file is the input file; choose another output file");
    }
    if (exists && S_ISDIR(info.st_mode)) {
        throwCannotOpenOutput();
    }

    if (path == kStandardOutput) {
        // Already opened by the shell, perhaps for appending: write to it as it is.
        m_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0) {
            throwCannotOpenOutput();
        }
    } else if (exists && !S_ISREG(info.st_mode)) {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) {
            throwCannotOpenOutput();
        }
    } else {
        // Replace what a link points to, not the link itself.
        if (exists) {
            char resolved[PATH_MAX];
            if (::realpath(path.c_str(), resolved) == nullptr || ::access(resolved, W_OK) != 0) {
                throwCannotOpenOutput();
            }
            m_finalPath = resolved;
        }
        std::string pattern = directoryOf(m_finalPath) + "/." + fileNameOf(m_finalPath) + ".XXXXXX";
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0) {
            throwCannotOpenOutput();
        }
        m_temporaryPath = pattern;
        ::fchmod(m_fd, exists ? (info.st_mode & 07777) : newFileMode());
    }
    m_writer = std::make_unique<BackgroundWriter>(m_fd);
}

AtomicOutputFile::~AtomicOutputFile() {
    m_writer.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_temporaryPath.empty()) {
        ::unlink(m_temporaryPath.c_str());
    }
}

void AtomicOutputFile::write(const std::uint8_t* data, std::size_t size) {
    m_writer->write(data, size);
}

void AtomicOutputFile::commit() {
    m_writer->finish();
    // The data must be on disk before the rename makes it the output, or a
    // crash could leave an empty file where the old one was.
    if (!m_temporaryPath.empty() && ::fdatasync(m_fd) != 0) {
        throwWriteError();
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        throwWriteError();
    }
    if (!m_temporaryPath.empty()) {
        if (::rename(m_temporaryPath.c_str(), m_finalPath.c_str()) != 0) {
            throwWriteError();
        }
        m_temporaryPath.clear();
    }
}

} // namespace velloquin
