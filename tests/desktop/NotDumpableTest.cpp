// SPDX-License-Identifier: GPL-3.0-or-later
// Both programs keep their memory from other processes of the same user:
// a process without privileges cannot read their /proc files.

#include "PrivateDesktopSession.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using velloquin::test::PrivateDesktopSession;

// Clears every capability for good, so that what the kernel decides for
// another process of the user, not the test's privileges, is what counts.
// Only async-signal-safe calls: it runs between fork and exec.
bool dropCapabilities() {
    if (::geteuid() == 0 && ::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED) != 0) {
        return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// A process without capabilities whose standard input is a pipe held open
// by the test, so a program reading it waits; ended when the object goes.
class WaitingProcess {
public:
    explicit WaitingProcess(std::vector<std::string> words) {
        int pipeEnds[2];
        EXPECT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        m_input = pipeEnds[1];
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (::dup2(pipeEnds[0], STDIN_FILENO) < 0 || ::dup2(quiet, STDOUT_FILENO) < 0 ||
                ::dup2(quiet, STDERR_FILENO) < 0 || !dropCapabilities()) {
                ::_exit(127);
            }
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::close(pipeEnds[0]);
    }
    ~WaitingProcess() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_input);
    }
    WaitingProcess(const WaitingProcess&) = delete;
    WaitingProcess& operator=(const WaitingProcess&) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
};

// Opens /proc/PID/environ from a child without capabilities, as any other
// process of the user would: 0 when it can, else the errno.
int errorReadingAsAnotherProcess(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    const pid_t child = ::fork();
    if (child == 0) {
        if (!dropCapabilities()) {
            ::_exit(255);
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program has had time to start and mark itself once its /proc entry
// refuses; a program that never marks itself fails after the wait.
int errorOnceStarted(pid_t pid) {
    int error = 0;
    for (int i = 0; i < 250 && error == 0; ++i) {
        std::this_thread::sleep_for(20ms);
        error = errorReadingAsAnotherProcess(pid);
    }
    return error;
}

TEST(NotDumpableTest, AnotherProcessCanReadAnOrdinaryProgram) {
    const WaitingProcess cat({"/bin/cat"});
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(errorReadingAsAnotherProcess(cat.pid()), 0) << "the check itself must be able to read";
}

TEST(NotDumpableTest, TheCommandLineToolCannotBeRead) {
    const std::filesystem::path secrets =
        std::filesystem::temp_directory_path() / ("not-dumpable-" + std::to_string(::getpid()));
    std::filesystem::create_directory(secrets);
    std::ofstream(secrets / "pw") << "password";
    std::ofstream(secrets / "key") << "cipher key";
    int error = 0;
    {
        // It reads the text to encrypt from the pipe, and so waits; it has
        // ended when the scope closes, before its files go.
        const WaitingProcess tool({VELLOQUIN_CLI_PATH, "encrypt-text", "--password-file", (secrets / "pw").string(),
                                   "--key-file", (secrets / "key").string()});
        error = errorOnceStarted(tool.pid());
    }
    std::filesystem::remove_all(secrets);
    EXPECT_EQ(error, EACCES);
}

TEST(NotDumpableTest, TheWindowCannotBeRead) {
    const PrivateDesktopSession session{PrivateDesktopSession::SecretService::Absent};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const WaitingProcess window({VELLOQUIN_PATH});
    EXPECT_EQ(errorOnceStarted(window.pid()), EACCES);
}

} // namespace
