// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velloquin {

// Every message carried by these errors begins with "Twofish: ", the
// component's prefix, since the cipher's file operations raise them.

// A file that cannot be opened, read or written.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file operation stopped by its progress callback; no output was written.
class EOperationCancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised wherever output data fails to reach the file.
inline constexpr const char* kErrorWritingOutputFile = "Twofish: Error writing output file";

// `text` followed by the file and the system's reason, so that the user
// knows which file and what to do: "TEXT: PATH (REASON)".
inline std::string fileErrorText(std::string_view text, std::string_view path, int error) {
    return std::string(text) + ": " + std::string(path) + " (" + std::strerror(error) + ")";
}

} // namespace velloquin
