// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace velloquin::desktop {

// Reads one environment variable; null when it is not set.
using TEnvironment = std::function<const char*(const char*)>;

// Whether the window system Qt would start on can be reached: an X server at
// DISPLAY or a Wayland compositor at WAYLAND_DISPLAY, whichever the platform
// list asks for. `platforms` is what "-platform" or QT_QPA_PLATFORM names
// ("xcb", "wayland;xcb", "offscreen:fontengine=freetype"), empty for the
// default. Platforms that need no display server, such as offscreen, count as
// present. Qt itself aborts the process when no platform starts, so this is
// asked first.
bool displayPresent(const std::string& platforms, const TEnvironment& environment);

// The platform list the command line or the environment names; empty when
// neither does.
std::string requestedPlatforms(int argc, char** argv, const TEnvironment& environment);

} // namespace velloquin::desktop
