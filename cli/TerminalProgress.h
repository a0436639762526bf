// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace velloquin::cli {

// One line of progress on standard error for a long command: percent, bytes
// done, speed and time left, redrawn at most ten times a second and erased
// at the end; cut to the terminal's width so that it never wraps. Silent unless enabled: by default only when standard
// error is a terminal, so nothing changes when it goes to a pipe or a file.
class TTerminalProgress {
public:
    explicit TTerminalProgress(bool enabled);
    ~TTerminalProgress();
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    // For the engine's progress callbacks; never asks to stop.
    bool operator()(std::uint64_t done, std::uint64_t total);

    // Whether the line is shown when neither --quiet nor --progress is given.
    static bool shownByDefault();

private:
    void draw(std::uint64_t done, std::uint64_t total);
    void erase();

    bool m_enabled;
    bool m_drawn = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

// "12.3 MiB": bytes in the largest unit that keeps the number below 1024.
std::string byteText(double bytes);

} // namespace velloquin::cli
