// SPDX-License-Identifier: GPL-3.0-or-later
// Files named on the command line, on a first start and handed over to the
// running copy: real velloquin processes on the offscreen platform. What a
// copy opened is read back from its recent files, which it writes to
// "Velloquin.ini" beside itself when it closes.

#include "PrivateDesktopSession.h"
#include "ProcessWait.h"
#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using velloquin::test::exitStatusWithin;
using velloquin::test::PrivateDesktopSession;
using velloquin::test::readFile;
using velloquin::test::writeFile;

class GivenFilesProcessTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A copy of the program of its own, so that its files go to this test's folder.
        std::filesystem::copy_file(VELLOQUIN_PATH, m_folder / "velloquin");
        std::filesystem::create_directory(m_folder / "work");
        writeFile(m_folder / "work" / "my notes.md", "a text\n");
        writeFile(m_folder / "work" / "photo.bin", std::string("\xff\xd8\0\x01", 4));
        m_socket = (std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) /
                    ("velloquin-" + std::to_string(::getuid())) / "velloquin")
                       .string();
    }
    void TearDown() override {
        for (const pid_t pid : m_running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts the program in `folder` with `arguments`, in the test's
    // environment or in `environment`, with its standard error in `errors`.
    pid_t start(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                char* const* environment = environ, const char* errors = "/dev/null") {
        std::vector<std::string> words = {(m_folder / "velloquin").string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Starts the first copy in `folder` and waits until it listens.
    pid_t startFirst(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
        const pid_t pid = start(arguments, folder);
        m_running.push_back(pid);
        for (int i = 0; i < 500 && !std::filesystem::exists(m_socket); ++i) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(std::filesystem::exists(m_socket));
        return pid;
    }
    // A later start, in the folder "work". It is answered once the running
    // copy's window has taken its command line, after all the window was
    // asked to do before.
    void handOver(const std::vector<std::string>& arguments) { expectExit(start(arguments, m_folder / "work"), 0); }
    void expectExit(pid_t pid, int status) {
        const int got = exitStatusWithin(pid, 20s);
        EXPECT_EQ(got, status);
        if (got == -1) {
            m_running.push_back(pid);
        }
    }
    // Closes the running copy as a logout does, once it has done all it was
    // asked, and returns its recent files' section.
    std::string closeAndReadRecentFiles(pid_t first) {
        handOver({});
        ::kill(first, SIGTERM);
        EXPECT_EQ(exitStatusWithin(first, 20s), 0);
        std::erase(m_running, first);
        const std::string ini = readFile(m_folder / "Velloquin.ini");
        const auto section = ini.find("[MRU1\\Files]");
        return section == std::string::npos ? std::string() : ini.substr(section);
    }
    // A start where no display can be found: no X server, no Wayland
    // compositor, no platform named. Returns its exit status and standard error.
    std::pair<int, std::string> startWithoutDisplay(const std::vector<std::string>& arguments) {
        std::vector<std::string> kept;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view entry(*variable);
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
                !entry.starts_with("QT_QPA_PLATFORM=")) {
                kept.emplace_back(entry);
            }
        }
        kept.emplace_back("WAYLAND_DISPLAY=no-such-compositor");
        std::vector<char*> environment;
        for (auto& entry : kept) {
            environment.push_back(entry.data());
        }
        environment.push_back(nullptr);
        const std::string errors = (m_folder / "errors.txt").string();
        const pid_t pid = start(arguments, m_folder / "work", environment.data(), errors.c_str());
        const int status = exitStatusWithin(pid, 20s);
        if (status == -1) {
            m_running.push_back(pid);
        }
        return {status, readFile(errors)};
    }
    std::string workPath(const std::string& name) const { return (m_folder / "work" / name).string(); }

    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Absent};
    velloquin::test::TemporaryFolder m_folder;
    std::string m_socket;
    std::vector<pid_t> m_running;
};

TEST_F(GivenFilesProcessTest, AFirstStartOpensTheFilesOnItsCommandLine) {
    const pid_t first = startFirst({"my notes.md", "--", "photo.bin"}, m_folder / "work");
    const std::string recent = closeAndReadRecentFiles(first);
    EXPECT_NE(recent.find(workPath("my notes.md")), std::string::npos) << recent;
    EXPECT_NE(recent.find(workPath("photo.bin")), std::string::npos) << recent;
}

TEST_F(GivenFilesProcessTest, TheRunningCopyOpensTheFilesOfALaterStart) {
    // Files named relative to the later start's folder, which is not the running copy's.
    const pid_t first = startFirst({}, m_folder.path());
    handOver({"photo.bin"});
    handOver({"my notes.md"});
    const std::string recent = closeAndReadRecentFiles(first);
    EXPECT_NE(recent.find(workPath("my notes.md")), std::string::npos) << recent;
    EXPECT_NE(recent.find(workPath("photo.bin")), std::string::npos) << recent;
}

TEST_F(GivenFilesProcessTest, WithoutADisplayTheFilesGoToTheRunningCopy) {
    const pid_t first = startFirst({}, m_folder.path());
    const auto [status, errors] = startWithoutDisplay({"photo.bin"});
    EXPECT_EQ(status, 0) << errors;
    const std::string recent = closeAndReadRecentFiles(first);
    EXPECT_NE(recent.find(workPath("photo.bin")), std::string::npos) << recent;
}

TEST_F(GivenFilesProcessTest, WithoutADisplayOrARunningCopyTheStartSaysSo) {
    const auto [status, errors] = startWithoutDisplay({"photo.bin"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("no display found"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(m_socket)) << "no copy stayed to listen";
}

TEST_F(GivenFilesProcessTest, AnUnknownOptionIsRefused) {
    expectExit(start({"--open", "my notes.md"}, m_folder / "work"), 2);
    EXPECT_FALSE(std::filesystem::exists(m_socket)) << "no window was started";
}

} // namespace
