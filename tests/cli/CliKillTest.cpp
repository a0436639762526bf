// SPDX-License-Identifier: GPL-3.0-or-later
// velloquin-cli killed at any moment of a long encryption: the output stays
// as it was and no stray file is left beside it.

#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kInputSize = 256 * kMiB;

pid_t startQuietly(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The bytes the process has handed to write() so far, from /proc.
std::optional<std::uint64_t> bytesWritten(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "wchar:") {
            return value;
        }
    }
    return std::nullopt;
}

// Waits until the process has written `threshold` bytes (or, where /proc does
// not tell, for a time in proportion), unless it ends first.
void waitUntilWritten(pid_t pid, std::uint64_t threshold) {
    const auto start = std::chrono::steady_clock::now();
    const auto fallback = std::chrono::milliseconds(threshold / kMiB * 5);
    for (;;) {
        const auto written = bytesWritten(pid);
        if (written ? *written >= threshold : std::chrono::steady_clock::now() - start >= fallback) {
            return;
        }
        if (::waitpid(pid, nullptr, WNOHANG | WNOWAIT) != 0 && ::kill(pid, 0) != 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(CliKillTest, KilledEncryptionLeavesTheOutputAsItWasAndNoStrayFile) {
    const TemporaryFolder folder;
    {
        const std::string block = velloquin::test::randomBytes(kMiB, 5);
        std::ofstream input(folder / "in", std::ios::binary);
        for (std::uint64_t done = 0; done < kInputSize; done += kMiB) {
            input.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    writeFile(folder / "pw", "password");
    writeFile(folder / "key", "cipher key");
    const std::vector<std::string> expectedFiles = {"in", "key", "out", "pw"};

    // Before the first byte, early, midway, near the end, and while the output is synced and put in place.
    for (const std::uint64_t point : {0 * kMiB, 1 * kMiB, 64 * kMiB, 192 * kMiB, kInputSize}) {
        SCOPED_TRACE(point / kMiB);
        writeFile(folder / "out", "previous output");
        const pid_t pid =
            startQuietly({VELLOQUIN_CLI_PATH, "encrypt-file", "--password-file", (folder / "pw").string(), "--key-file",
                          (folder / "key").string(), (folder / "in").string(), (folder / "out").string()});
        ASSERT_GT(pid, 0);
        waitUntilWritten(pid, point);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        if (WIFEXITED(status)) {
            // It finished before the kill could land: then the output is whole.
            ASSERT_EQ(point, kInputSize) << "finished before being killed early";
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(std::filesystem::file_size(folder / "out"), kInputSize + 16);
        } else {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            EXPECT_EQ(readFile(folder / "out"), "previous output");
        }
        EXPECT_EQ(folder.fileNames(), expectedFiles);
    }
}

} // namespace
