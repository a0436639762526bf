// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <sys/types.h>
#include <vector>

namespace velloquin::test {

// Gives this process, and every process it starts, desktop services of its
// own: fresh settings and data folders, and a D-Bus session bus with either an
// unlocked gnome-keyring answering as the secret store, a gnome-keyring that
// the bus starts on the first call and that has no login keyring to keep
// secrets in, or no secret store at all. Tests so never touch the user's own
// settings or secrets. Create it before anything reads a setting or talks to
// D-Bus.
class PrivateDesktopSession {
public:
    enum class SecretService { Running, WithoutLoginKeyring, Absent };

    explicit PrivateDesktopSession(SecretService secretService);
    ~PrivateDesktopSession();
    PrivateDesktopSession(const PrivateDesktopSession&) = delete;
    PrivateDesktopSession& operator=(const PrivateDesktopSession&) = delete;

    // The folder that holds the user's settings files (XDG_CONFIG_HOME).
    std::filesystem::path configFolder() const { return m_root / "config"; }
    std::filesystem::path dataFolder() const { return m_root / "data"; }
    // The bus, the keyring and every process they started; all have exited
    // by the time the destructor removes the folders they write in.
    std::vector<pid_t> serviceProcesses() const;

private:
    static pid_t keyringPid();

    std::filesystem::path m_root;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
};

} // namespace velloquin::test
