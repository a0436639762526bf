// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayPresence.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velloquin::desktop {

namespace {

// Whether something listens on the local socket `path`; with `abstract`, in
// the abstract namespace, where X servers listen as well.
bool socketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answered;
}

// An X server for DISPLAY ("[host]:number[.screen]"). A display on another
// host is taken as present: only Qt can tell, and it would report the failure itself.
bool xServerPresent(const char* display) {
    if (display == nullptr || *display == '\0') {
        return false;
    }
    const std::string_view name(display);
    const auto colon = name.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view host = name.substr(0, colon);
    if (!host.empty() && host != "unix") {
        return true;
    }
    std::string_view number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    const std::string path = "/tmp/.X11-unix/X" + std::string(number);
    return socketAnswers(path, false) || socketAnswers(path, true);
}

// A Wayland compositor for WAYLAND_DISPLAY, "wayland-0" when unset, found in
// XDG_RUNTIME_DIR unless the name is a path.
bool waylandPresent(const TEnvironment& environment) {
    const char* display = environment("WAYLAND_DISPLAY");
    const std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
    if (name.front() == '/') {
        return socketAnswers(name, false);
    }
    const char* runtime = environment("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != '\0' && socketAnswers(std::string(runtime) + '/' + name, false);
}

bool platformPresent(std::string_view platform, const TEnvironment& environment) {
    platform = platform.substr(0, platform.find(':'));
    if (platform == "xcb") {
        return xServerPresent(environment("DISPLAY"));
    }
    if (platform.starts_with("wayland")) {
        return waylandPresent(environment);
    }
    return !platform.empty();
}

} // namespace

bool displayPresent(const std::string& platforms, const TEnvironment& environment) {
    if (platforms.empty()) {
        return xServerPresent(environment("DISPLAY")) || waylandPresent(environment);
    }
    // Qt tries the platforms of a list in turn.
    std::string_view rest(platforms);
    while (!rest.empty()) {
        const auto end = rest.find(';');
        if (platformPresent(rest.substr(0, end), environment)) {
            return true;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

std::string requestedPlatforms(int argc, char** argv, const TEnvironment& environment) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view word(argv[i]);
        if (word == "--") {
            break;
        }
        if (word == "-platform" || word == "--platform") {
            return argv[i + 1];
        }
    }
    const char* platform = environment("QT_QPA_PLATFORM");
    return platform != nullptr ? platform : std::string();
}

} // namespace velloquin::desktop
