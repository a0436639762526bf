// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WipingAllocator.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace velloquin::cli {

// A command's input that can be read a second time from its beginning. A
// regular file (standard input redirected from one included) is read again
// where it lies. Anything else (a pipe, a terminal) is kept, once keep() is
// called, in an unnamed temporary file that vanishes with the object: callers
// keep only encrypted input this way, never plaintext.
class RereadableInput {
public:
    // "-" is standard input, which stays open. Throws std::runtime_error
    // naming the input and the system's reason.
    explicit RereadableInput(const std::string& path);
    ~RereadableInput();
    RereadableInput(const RereadableInput&) = delete;
    RereadableInput& operator=(const RereadableInput&) = delete;

    // Up to `size` bytes; 0 at the end.
    std::size_t read(char* destination, std::size_t size);
    // From here on, what is read is kept for rewind(); `alreadyRead` is what
    // was read before.
    void keep(std::string_view alreadyRead);
    // Starts reading again from the beginning; only after keep().
    void rewind();

private:
    [[noreturn]] void fail(const std::string& action) const;
    void writeToSpool(std::string_view bytes);

    std::string m_name;
    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_regular = false;
    off_t m_start = 0;
    int m_spoolFd = -1;
};

// What `input` holds up to the end of its first line that is not blank, or
// all of it when there is no such line end.
SecretString readFirstLine(RereadableInput& input);

// Appends the rest of `input` to `text`.
void readRest(RereadableInput& input, SecretString& text);

} // namespace velloquin::cli
