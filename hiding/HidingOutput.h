// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ReplacementFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velloquin {

inline constexpr const char* kStandardOutput = "/dev/stdout";

// Whether `path` can only be written to as it is: standard output
// ("/dev/stdout"), a pipe, a device.
bool isWrittenInPlace(const std::string& path);
// Opens such a destination for writing: a descriptor, or -1 with errno set.
int openInPlace(const std::string& path);

// The output of an embedding: buffered writes into a file that replaces the
// destination only at commit(), so a failure, a cancel or a kill leaves no
// output and an existing one as it was. A destination written in place is
// not replaced: the output is gathered in an unnamed temporary file and
// copied there by commit(), so nothing reaches it before the whole output is
// known to be good. That file holds the carrier and the encrypted message,
// never plaintext: an extraction writes in place through a sink of its own.
class HidingOutput {
public:
    // Throws EHidingError "Cannot create the output file <path>: <reason>".
    explicit HidingOutput(const std::string& path);
    ~HidingOutput();
    HidingOutput(const HidingOutput&) = delete;
    HidingOutput& operator=(const HidingOutput&) = delete;

    void write(std::string_view bytes);
    // Copies `size` bytes of `source` from its current position, in the kernel where it can.
    void copyFrom(int source, std::uint64_t size, const std::string& sourcePath);
    // How many bytes the output holds so far.
    std::uint64_t size() const { return m_written + m_buffer.size(); }
    // Overwrites bytes written earlier, from `offset` on: for a length known
    // only at the end.
    void rewriteAt(std::uint64_t offset, std::string_view bytes);
    void commit();

private:
    void flush();
    void startWriteback(std::uint64_t size);
    [[noreturn]] void failWriting(int error) const;

    int fd() const { return m_file ? m_file->fd() : m_spoolFd; }
    void copySpoolToDestination();

    std::string m_path;
    std::optional<ReplacementFile> m_file; // none when spooling
    int m_spoolFd = -1;
    std::string m_buffer;
    std::uint64_t m_written = 0;
};

} // namespace velloquin
