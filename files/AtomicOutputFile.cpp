// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicOutputFile.h"

#include "FileErrors.h"
#include "InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloquin {

namespace {

// Compared as the exact string before any file-type check, because stat() follows /dev/stdout to
// whatever the shell opened, which may be a regular file that must not be replaced.
constexpr const char* kStandardOutput = "/dev/stdout";

[[noreturn]] void throwCannotOpenOutput(const std::string& path, int error) {
    throw EFileError(fileErrorText("Twofish: Could not open output file", path, error));
}

} // namespace

AtomicOutputFile::AtomicOutputFile(const std::string& path, const InputFile* input,
                                   BackgroundWriter::PageCache pageCache) {
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // Same device and inode means the same file whatever path or link names it, so this is checked
    // before anything is opened or created.
    if (exists && input != nullptr && info.st_dev == input->device() && info.st_ino == input->inode()) {
        throw EFileError("Twofish: The output file is the input file; choose another output file");
    }
    // A folder is refused here with EISDIR, before any branch tries to open or replace it.
    if (exists && S_ISDIR(info.st_mode)) {
        throwCannotOpenOutput(path, EISDIR);
    }

    int fd = -1;
    if (path == kStandardOutput) {
        // Already opened by the shell, perhaps for appending: write to it as it is.
        m_directFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        fd = m_directFd;
    } else if (exists && !S_ISREG(info.st_mode)) {
        // A device or pipe is opened without O_CREAT or O_TRUNC and written as it is.
        m_directFd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        fd = m_directFd;
    } else {
        try {
            // A regular file, or a path with nothing there, gets a new file that only commit()
            // puts in place.
            fd = m_replacement.emplace(path).fd();
        } catch (const ReplacementFile::Error& error) {
            throwCannotOpenOutput(path, error.code());
        }
    }
    // The fcntl() or open() above leaves -1 with errno set.
    if (fd < 0) {
        throwCannotOpenOutput(path, errno);
    }
    m_path = path;
    // Only a replacement file honours the caller's page-cache choice; direct outputs always go
    // through the page cache.
    m_writer =
        std::make_unique<BackgroundWriter>(fd, path, m_replacement ? pageCache : BackgroundWriter::PageCache::Use);
}

AtomicOutputFile::~AtomicOutputFile() {
    // The writer goes first, so its thread has stopped before the descriptor it writes to is
    // closed.
    m_writer.reset();
    if (m_directFd >= 0) {
        ::close(m_directFd);
    }
}

void AtomicOutputFile::write(const std::uint8_t* data, std::size_t size) {
    m_writer->write(data, size);
}

void AtomicOutputFile::commit() {
    // Throws if any byte failed to reach the file, so nothing is put in place after a failed
    // write.
    m_writer->finish();
    if (m_replacement) {
        try {
            m_replacement->commit();
        } catch (const ReplacementFile::Error& error) {
            throw EFileError(fileErrorText(kErrorWritingOutputFile, m_path, error.code()));
        }
        return;
    }
    const int fd = m_directFd;
    // Cleared before close() so the destructor never closes it again, even when close() fails.
    m_directFd = -1;
    if (::close(fd) != 0) {
        throw EFileError(fileErrorText(kErrorWritingOutputFile, m_path, errno));
    }
}

} // namespace velloquin
