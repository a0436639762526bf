#pragma once

#include "ReplacementFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velloquin {

// The output of an embedding or extraction: buffered writes into a file that
// replaces the destination only at commit(), so a failure, a cancel or a kill
// leaves no output and an existing one as it was.
class HidingOutput {
public:
    // Throws EHidingError "Cannot create the output file <path>: <reason>".
    explicit HidingOutput(const std::string& path);

    void write(std::string_view bytes);
    // Copies `size` bytes of `fd` from its current position, in the kernel where it can.
    void copyFrom(int fd, std::uint64_t size, const std::string& sourcePath);
    void commit();

private:
    void flush();
    void startWriteback(std::uint64_t size);
    [[noreturn]] void failWriting(int error) const;

    std::string m_path;
    ReplacementFile m_file;
    std::string m_buffer;
    std::uint64_t m_written = 0;
};

} // namespace velloquin
