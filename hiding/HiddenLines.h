#pragma once

#include "WipingAllocator.h"

#include <functional>
#include <string>
#include <string_view>

namespace velloquin {

// Bytes split into lines at CR LF only, fed a piece at a time: a lone CR or
// LF stays inside its line, so that joining the lines with CR LF again gives
// the same bytes back, whatever they are. A final CR LF ends with an empty
// last line.
class CrLfLineSplitter {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    explicit CrLfLineSplitter(LineHandler handler) : m_handler(std::move(handler)) {}
    ~CrLfLineSplitter();
    CrLfLineSplitter(const CrLfLineSplitter&) = delete;
    CrLfLineSplitter& operator=(const CrLfLineSplitter&) = delete;

    void feed(std::string_view bytes);
    // Hands over the last line (empty when the bytes ended in CR LF).
    void finish();

private:
    LineHandler m_handler;
    SecretString m_line; // the line begun and not yet ended; hiding feeds it plaintext
};

} // namespace velloquin
