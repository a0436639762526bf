#pragma once

#include "BackgroundWriter.h"

#include <memory>
#include <string>

namespace velloquin {

class InputFile;

// The output of a file operation. A regular file is written under a temporary
// name beside its final place and renamed over it only by commit(), so a failed
// operation never leaves a half-written output nor harms an existing file.
// Devices, pipes and /dev/stdout (which the shell may have opened for
// appending) cannot be replaced that way and are written directly.
class AtomicOutputFile {
public:
    // Throws EFileError when the output cannot be created, or is `input` itself
    // (by any path or link) while that is still being read.
    explicit AtomicOutputFile(const std::string& path, const InputFile* input = nullptr);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    void write(const std::uint8_t* data, std::size_t size);
    // Flushes the data to disk and puts the file in place.
    void commit();

private:
    int m_fd = -1;
    std::string m_finalPath;
    std::string m_temporaryPath; // empty when writing in place
    std::unique_ptr<BackgroundWriter> m_writer;
};

} // namespace velloquin
