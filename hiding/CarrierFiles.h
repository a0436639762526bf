// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace velloquin {

// A file opened for reading by the hiding commands; closed with the object.
// Throws EHidingError "Cannot open the <role> file <path>: <reason>".
class HidingInput {
public:
    enum class Kind { AnyReadable, RegularFile };

    // A carrier must be a regular file: its size and random access are what
    // the copy and the scan rely on; a pipe or device would come out empty.
    HidingInput(const std::string& path, const char* role, Kind kind = Kind::AnyReadable);
    ~HidingInput();
    HidingInput(const HidingInput&) = delete;
    HidingInput& operator=(const HidingInput&) = delete;

    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }
    const std::string& path() const { return m_path; }
    // Whether `path` names this very file (by device and inode, so through
    // any link or other spelling).
    bool isSameFileAs(const std::string& path) const;

    // Up to `size` bytes from the current position; 0 at the end. Throws EHidingError.
    std::size_t read(char* destination, std::size_t size);
    // Up to `size` bytes at `offset`, not moving the position. Throws EHidingError.
    std::size_t readAt(char* destination, std::size_t size, std::uint64_t offset);

private:
    std::string m_path;
    const char* m_role;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace velloquin
