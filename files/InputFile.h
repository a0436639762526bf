// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velloquin {

// Buffered reading of the input of a file operation. The buffer is wiped on
// destruction because it may hold plaintext.
class InputFile {
public:
    // Throws EFileError when the path does not name a readable file: "Twofish:
    // Input file not found" when nothing is there, else a message that says
    // what is there instead (a folder) or why it cannot be opened.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Fills `destination` with up to `size` bytes; fewer only at the end of the file.
    std::size_t read(std::uint8_t* destination, std::size_t size);
    // Copies up to `size` (at most 64 KiB) of the next bytes without taking
    // them, waiting for a pipe to deliver them; fewer only at the end.
    std::size_t peek(std::uint8_t* destination, std::size_t size);
    // True when no byte is left to read.
    bool atEnd();

    // The size of a regular file; none for a pipe, a terminal or a device.
    std::optional<std::uint64_t> regularSize() const { return m_regularSize; }
    // Reads the last `size` bytes of a regular file without moving the reading
    // position. False when the file is not regular or shorter than that.
    bool readLastBytes(std::uint8_t* destination, std::size_t size) const;

    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

private:
    bool fill();
    // One read(2), going on after interruptions; 0 at the end of the file.
    std::size_t readSome(std::uint8_t* destination, std::size_t size);

    std::string m_path;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::optional<std::uint64_t> m_regularSize;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_touched = 0; // how much of the buffer ever held data, to be wiped
    bool m_endOfFile = false;
};

} // namespace velloquin
