// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded with LD_PRELOAD into a program under test: makes one file-changing
// system call fail, to show what the program does when a disk fills up or
// breaks at that very moment.
//
//   VELLOQUIN_FAIL_CALL   write, fdatasync, fsync, linkat, rename or copy_file_range
//   VELLOQUIN_FAIL_AT     which call of that kind fails (1 for the first)
//   VELLOQUIN_FAIL_ERRNO  ENOSPC or EIO
//   VELLOQUIN_COUNT_FILE  when set, the number of calls of each kind is
//                         written there at exit, one "name count" a line
//
//   VELLOQUIN_FAIL_FOLDER only calls on files in this folder count
//
// Only calls on regular files and folders in that folder count, so that
// messages to the terminal, pipes, sockets and the program's other files
// (its settings) go through.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum { kWrite, kFdatasync, kFsync, kLinkat, kRename, kCopyFileRange, kKinds };

const char* const kNames[kKinds] = {"write", "fdatasync", "fsync", "linkat", "rename", "copy_file_range"};
std::atomic<long> g_counts[kKinds];

int failingKind() {
    const char* name = getenv("VELLOQUIN_FAIL_CALL");
    for (int kind = 0; name != nullptr && kind < kKinds; ++kind) {
        if (strcmp(name, kNames[kind]) == 0) {
            return kind;
        }
    }
    return -1;
}

// Counts the call; true when this one is to fail, with errno set.
bool shouldFail(int kind) {
    const long number = g_counts[kind].fetch_add(1) + 1;
    const char* at = getenv("VELLOQUIN_FAIL_AT");
    if (failingKind() != kind || at == nullptr || std::atol(at) != number) {
        return false;
    }
    const char* error = getenv("VELLOQUIN_FAIL_ERRNO");
    errno = error != nullptr && std::strcmp(error, "EIO") == 0 ? EIO : ENOSPC;
    return true;
}

bool inWatchedFolder(const char* path) {
    const char* folder = getenv("VELLOQUIN_FAIL_FOLDER");
    return folder != nullptr && std::strncmp(path, folder, std::strlen(folder)) == 0;
}

bool isWatchedFileOrFolder(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) {
        return false;
    }
    path[length] = '\0';
    return inWatchedFolder(path);
}

// A path relative to `folder` (AT_FDCWD or a descriptor) made absolute enough to compare.
bool isWatchedPath(int folder, const char* path) {
    if (path == nullptr) {
        return false;
    }
    if (path[0] == '/') {
        return inWatchedFolder(path);
    }
    if (folder != AT_FDCWD) {
        return isWatchedFileOrFolder(folder);
    }
    char here[4096];
    return getcwd(here, sizeof here) != nullptr && inWatchedFolder(here);
}

template <typename Function> Function* next(Function* /*self*/, const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    if (isWatchedFileOrFolder(fd) && shouldFail(kWrite)) {
        return -1;
    }
    return next(&write, "write")(fd, data, size);
}

int fdatasync(int fd) {
    if (isWatchedFileOrFolder(fd) && shouldFail(kFdatasync)) {
        return -1;
    }
    return next(&fdatasync, "fdatasync")(fd);
}

int fsync(int fd) {
    if (isWatchedFileOrFolder(fd) && shouldFail(kFsync)) {
        return -1;
    }
    return next(&fsync, "fsync")(fd);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (isWatchedPath(toFolder, to) && shouldFail(kLinkat)) {
        return -1;
    }
    return next(&linkat, "linkat")(fromFolder, from, toFolder, to, flags);
}

int rename(const char* from, const char* to) {
    if (isWatchedPath(AT_FDCWD, to) && shouldFail(kRename)) {
        return -1;
    }
    return next(&rename, "rename")(from, to);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size, unsigned int flags) {
    if (isWatchedFileOrFolder(out) && shouldFail(kCopyFileRange)) {
        return -1;
    }
    return next(&copy_file_range, "copy_file_range")(in, inOffset, out, outOffset, size, flags);
}

__attribute__((destructor)) static void writeCounts() {
    const char* path = getenv("VELLOQUIN_COUNT_FILE");
    if (path == nullptr) {
        return;
    }
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        return;
    }
    for (int kind = 0; kind < kKinds; ++kind) {
        std::fprintf(file, "%s %ld\n", kNames[kind], g_counts[kind].load());
    }
    std::fclose(file);
}

} // extern "C"
