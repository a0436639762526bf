// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BackgroundWriter.h"
#include "ReplacementFile.h"

#include <memory>
#include <optional>
#include <string>

namespace velloquin {

class InputFile;

// The output of a file operation. A regular file is replaced whole, and only
// by commit(), so a failed or killed operation never leaves a half-written
// output nor harms an existing file. Devices, pipes and /dev/stdout (which the
// shell may have opened for appending) cannot be replaced that way and are
// written directly.
class AtomicOutputFile {
public:
    // Throws EFileError when the output cannot be created, or is `input` itself
    // (by any path or link) while that is still being read. A caller whose
    // work keeps every core busy bypasses the page cache for a new file, so
    // that copying the output there takes no processor time from it.
    explicit AtomicOutputFile(const std::string& path, const InputFile* input = nullptr,
                              BackgroundWriter::PageCache pageCache = BackgroundWriter::PageCache::Use);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    void write(const std::uint8_t* data, std::size_t size);
    // Flushes the data to disk and puts the file in place.
    void commit();

private:
    std::string m_path;
    std::optional<ReplacementFile> m_replacement; // none when writing in place
    int m_directFd = -1;
    std::unique_ptr<BackgroundWriter> m_writer;
};

} // namespace velloquin
