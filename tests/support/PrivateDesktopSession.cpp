// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateDesktopSession.h"

#include "EndProcesses.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velloquin::test {

namespace {

// The whole standard output of a shell command; throws when it fails.
std::string outputOf(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run: " + command);
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    if (::pclose(pipe) != 0) {
        throw std::runtime_error("failed: " + command);
    }
    return output;
}

void setVariable(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

} // namespace

PrivateDesktopSession::PrivateDesktopSession(SecretService secretService) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velloquin-desktop-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder for the private desktop session");
    }
    m_root = pattern;
    for (const char* folder : {"config", "data", "runtime"}) {
        std::filesystem::create_directory(m_root / folder);
    }
    ::chmod((m_root / "runtime").c_str(), 0700);
    setVariable("XDG_CONFIG_HOME", configFolder().string());
    setVariable("XDG_DATA_HOME", dataFolder().string());
    setVariable("XDG_RUNTIME_DIR", (m_root / "runtime").string());
    // The secret store is chosen by desktop; these would send it to another one.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"}) {
        ::unsetenv(name);
    }

    if (secretService == SecretService::Absent) {
        setVariable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_root / "runtime" / "no-bus").string());
        return;
    }
    // The bus starts the keyring on the first call to the secret store, as a
    // desktop session's bus does.
    const std::string bus = outputOf("dbus-daemon --session --fork --print-address=1 --print-pid=1");
    const auto lineEnd = bus.find('\n');
    setVariable("DBUS_SESSION_BUS_ADDRESS", bus.substr(0, lineEnd));
    m_busPid = static_cast<pid_t>(std::stol(bus.substr(lineEnd + 1)));
    if (secretService == SecretService::WithoutLoginKeyring) {
        return;
    }
    // The keyring's password only protects files that live as long as this session.
    outputOf("printf private | gnome-keyring-daemon --daemonize --unlock --components=secrets");
    for (int attempt = 0; attempt < 100 && m_keyringPid <= 0; ++attempt) {
        m_keyringPid = keyringPid();
        if (m_keyringPid <= 0) {
            ::usleep(100 * 1000);
        }
    }
    if (m_keyringPid <= 0) {
        throw std::runtime_error("the keyring did not take its name on the private bus");
    }
}

// The daemon leaves no trace of its process id but on the bus, where it may
// take its name a moment after it started; it does not reliably end with the
// bus, so it is ended by its id.
pid_t PrivateDesktopSession::keyringPid() {
    try {
        const std::string owner =
            outputOf("dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                     "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null");
        // The reply reads "uint32 PID": the number is the last word, not the first digits.
        std::istringstream words(owner);
        std::string type;
        pid_t pid = 0;
        return words >> type >> pid && type == "uint32" ? pid : -1;
    } catch (const std::runtime_error&) {
        return -1;
    }
}

std::vector<pid_t> PrivateDesktopSession::serviceProcesses() const {
    std::vector<pid_t> processes;
    for (const pid_t pid : {m_keyringPid, m_busPid}) {
        if (pid > 0) {
            const auto tree = processTree(pid);
            processes.insert(processes.end(), tree.begin(), tree.end());
        }
    }
    return processes;
}

PrivateDesktopSession::~PrivateDesktopSession() {
    // A keyring the bus started on demand is found while the bus still runs.
    if (m_keyringPid <= 0 && m_busPid > 0) {
        m_keyringPid = keyringPid();
    }
    // They write into the folders below as they end (the keyring its files,
    // the bus its socket): the folders go once they have exited.
    endProcesses(serviceProcesses());
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

} // namespace velloquin::test
