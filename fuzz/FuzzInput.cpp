// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velloquin::fuzz {

namespace {

std::string makeScratchFolder() {
    std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    pattern += "/velloquin-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("velloquin fuzz: cannot create a scratch folder");
        std::abort();
    }
    return pattern;
}

void removeScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
}

} // namespace

void fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

const std::string& scratchFolder() {
    static const std::string folder = makeScratchFolder();
    // Registered after the name exists, so it runs before the name is destroyed.
    static const bool removedAtExit = std::atexit(removeScratchFolder) == 0;
    static_cast<void>(removedAtExit);
    return folder;
}

std::string writeScratchFile(const std::string& name, std::string_view bytes) {
    std::string path = scratchFolder() + "/" + name;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
        std::perror("velloquin fuzz: cannot write a scratch file");
        std::abort();
    }
    return path;
}

} // namespace velloquin::fuzz
