// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalProgress.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velloquin::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Erases from the cursor to the end of the line.
constexpr const char* kEraseLine = "\r\033[K";

std::string durationText(double seconds) {
    const long whole = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// The terminal's width in columns, or 0 when standard error is no terminal
// or does not tell. Asked at every redraw, so a resized window is followed.
std::size_t terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

} // namespace

std::string byteText(double bytes) {
    static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

TTerminalProgress::TTerminalProgress(bool enabled)
    : m_enabled(enabled), m_start(std::chrono::steady_clock::now()), m_lastDraw(m_start) {}

TTerminalProgress::~TTerminalProgress() {
    erase();
}

bool TTerminalProgress::shownByDefault() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool TTerminalProgress::operator()(std::uint64_t done, std::uint64_t total) {
    const auto now = std::chrono::steady_clock::now();
    // The first tenth of a second draws nothing: a short command shows no line at all.
    if (m_enabled && now - m_lastDraw >= kRedrawInterval) {
        m_lastDraw = now;
        draw(done, total);
    }
    return true;
}

void TTerminalProgress::draw(std::uint64_t done, std::uint64_t total) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double speed = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line;
    if (total > 0) {
        char percent[16];
        std::snprintf(percent, sizeof percent, "%3d%%  ",
                      static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total)));
        line += percent + byteText(static_cast<double>(done)) + " of " + byteText(static_cast<double>(total));
    } else {
        line += byteText(static_cast<double>(done));
    }
    line += "  " + byteText(speed) + "/s";
    if (total > 0 && speed > 0 && done <= total) {
        line += "  " + durationText(static_cast<double>(total - done) / speed) + " left";
    }
    // A line as wide as the terminal, or wider, wraps: the next redraw would
    // go back only to the start of its last row and leave the others behind.
    // The line is plain ASCII, so bytes are columns.
    const std::size_t columns = terminalColumns();
    if (columns > 0 && line.size() >= columns) {
        line.resize(columns - 1);
    }
    line.insert(0, kEraseLine);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    m_drawn = true;
}

void TTerminalProgress::erase() {
    if (m_drawn) {
        std::fputs(kEraseLine, stderr);
        std::fflush(stderr);
        m_drawn = false;
    }
}

} // namespace velloquin::cli
