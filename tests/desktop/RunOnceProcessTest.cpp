// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user: real velloquin processes on the offscreen platform.

#include "PrivateDesktopSession.h"
#include "ProcessWait.h"
#include "RunOnceBlock.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Spawned copies get the test's own environment, including the QT_QPA_PLATFORM that SetUp sets.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using velloquin::test::PrivateDesktopSession;

// Each copy is started from VELLOQUIN_PATH, with `extraArguments` after the program path, as argv.
pid_t startCopy(const std::vector<std::string>& extraArguments = {}) {
    std::vector<std::string> words = {VELLOQUIN_PATH};
    words.insert(words.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both output and errors go to /dev/null so that the copies' messages stay out of the test's
    // output; standard input is inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

using velloquin::test::exitStatusWithin;

// Killing alone would leave the child unreaped; waitpid collects it so that it does not linger.
void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Connects to the running copy's socket and sends `bytes` as they are.
void sendRaw(const std::string& socketPath, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most sizeof sun_path - 1 bytes are copied, so the last byte
    // stays zero and the path stays terminated; a longer path is cut short.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::size_t sent = 0;
    // A single send may take only part of the bytes, as can happen with the 70000-byte case. The
    // loop sends the rest and stops on an error or when nothing is sent.
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

class RunOnceProcessTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_socket = (std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) /
                    ("velloquin-" + std::to_string(::getuid())) / std::filesystem::path(VELLOQUIN_PATH).filename())
                       .string();
    }
    // Every copy recorded in m_running is killed and reaped, so a failed check leaves no copy
    // behind.
    void TearDown() override {
        for (const pid_t pid : m_running) {
            stop(pid);
        }
    }
    // Starts the first copy and waits until it listens.
    pid_t startFirst() {
        const pid_t pid = startCopy();
        m_running.push_back(pid);
        // This waits at most 500 × 20 ms = 10 s for the socket file to appear.
        for (int i = 0; i < 500 && !std::filesystem::exists(m_socket); ++i) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(std::filesystem::exists(m_socket));
        return pid;
    }

    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Absent};
    std::string m_socket;
    std::vector<pid_t> m_running;
};

// The later start must hand its file over and end with status 0 within 20 s. kill with signal 0
// sends nothing and only checks that the first copy still exists.
TEST_F(RunOnceProcessTest, ALaterStartHandsOverAndQuits) {
    const pid_t first = startFirst();
    EXPECT_EQ(exitStatusWithin(startCopy({"notes.txt"}), 20s), 0);
    EXPECT_EQ(::kill(first, 0), 0) << "the first copy must keep running";
}

// Four malformed inputs reach the listener: a block with no final zero, an empty connection, 70000
// bytes and three zero bytes. A later start must still be answered after them.
TEST_F(RunOnceProcessTest, MalformedBlocksLeaveTheRunningCopyWorking) {
    const pid_t first = startFirst();
    sendRaw(m_socket, "no final zero");
    sendRaw(m_socket, "");
    sendRaw(m_socket, std::string(70000, 'x'));
    sendRaw(m_socket, std::string("\0\0\0", 3));
    EXPECT_EQ(exitStatusWithin(startCopy(), 20s), 0);
    EXPECT_EQ(::kill(first, 0), 0);
}

// The copy killed by SIGKILL is already reaped by stop, so it is dropped from m_running. Its
// socket file stays behind, and the next copy must take the socket over and still be running after
// 2 s, which exitStatusWithin reports as -1.
TEST_F(RunOnceProcessTest, ASocketLeftByACrashedCopyIsReplaced) {
    stop(startFirst());
    m_running.clear();
    ASSERT_TRUE(std::filesystem::exists(m_socket)) << "a killed copy leaves its socket";
    const pid_t next = startCopy();
    m_running.push_back(next);
    EXPECT_EQ(exitStatusWithin(next, 2s), -1) << "the new copy must run";
    EXPECT_EQ(exitStatusWithin(startCopy(), 20s), 0);
}

// Ten copies race to start. Each one that ends is reaped without waiting, must end with status 0,
// and is set to 0 so it is not counted twice. This goes on until nine have ended or 30 s have
// passed.
TEST_F(RunOnceProcessTest, TenSimultaneousStartsLeaveExactlyOne) {
    std::vector<pid_t> copies;
    for (int i = 0; i < 10; ++i) {
        copies.push_back(startCopy());
    }
    int handedOver = 0;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (handedOver < 9 && std::chrono::steady_clock::now() < end) {
        for (pid_t& pid : copies) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                ++handedOver;
                pid = 0;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    // The half second lets a late-ending survivor show up. waitpid with WNOHANG returns 0 only
    // while the child still runs, and that survivor is left for TearDown.
    std::this_thread::sleep_for(500ms);
    for (const pid_t pid : copies) {
        if (pid > 0) {
            EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the one left must keep running";
            m_running.push_back(pid);
        }
    }
    EXPECT_EQ(handedOver, 9);
    EXPECT_EQ(m_running.size(), 1u);
}

} // namespace
