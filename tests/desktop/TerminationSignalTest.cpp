// SPDX-License-Identifier: GPL-3.0-or-later
// A logout, Ctrl+C or a closed terminal: the real window, sent SIGTERM,
// SIGINT or SIGHUP, runs its close steps and ends with status 0.

#include "PrivateDesktopSession.h"
#include "ProcessWait.h"
#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using velloquin::test::exitStatusWithin;

// The parameter is the signal number. The suite below runs the test once each for SIGTERM, SIGINT
// and SIGHUP.
class TerminationSignalTest : public testing::TestWithParam<int> {};

TEST_P(TerminationSignalTest, RunsTheCloseStepsAndEndsWithStatus0) {
    const velloquin::test::PrivateDesktopSession session(velloquin::test::PrivateDesktopSession::SecretService::Absent);
    const velloquin::test::TemporaryFolder folder;
    // A copy of its own, so that its files land beside it.
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "run");
    ::chmod((folder / "run").c_str(), 0700);
    // The copy is named velloquin, so its socket is run/velloquin-UID/velloquin, as waited for
    // below.
    fs::copy_file(VELLOQUIN_PATH, folder / "bin" / "velloquin");
    const std::string program = (folder / "bin" / "velloquin").string();
    // The child gets only these five variables. Home, settings and the runtime folder all lie
    // inside the temporary folder, and the session bus address points at a path that does not
    // exist.
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + (folder / "home").string(),
                                            "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                            "XDG_RUNTIME_DIR=" + (folder / "run").string(),
                                            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Running once its single-copy socket is there and its window is up.
    const fs::path socket = folder / "run" / ("velloquin-" + std::to_string(::getuid())) / "velloquin";
    // This waits at most 500 × 20 ms = 10 s for the socket.
    for (int i = 0; i < 500 && !fs::exists(socket); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    const bool listening = fs::exists(socket);
    if (!listening) {
        // Ended before its folder is removed.
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(listening);
    std::this_thread::sleep_for(500ms);
    ::kill(pid, GetParam());
    // A signal that ends the program without being handled gives 128 plus its number, for example
    // 143 for SIGTERM, so 0 shows a normal exit. A result of -1 means it still ran after 20 s, and
    // it is then killed so no process outlives the test.
    const int status = exitStatusWithin(pid, 20s);
    if (status < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
    // The recent files go to Velloquin.ini beside the copied program. The window's size goes under
    // XDG_CONFIG_HOME in Velloquin/Velloquin.conf, checked by its "wd=" key.
    EXPECT_TRUE(fs::exists(folder / "bin" / "Velloquin.ini")) << "the recent files were not saved";
    EXPECT_NE(velloquin::test::readFile(folder / "config" / "Velloquin" / "Velloquin.conf").find("wd="),
              std::string::npos)
        << "the window's size was not saved";
}

// sigabbrev_np gives the name without the SIG prefix, so the tests are named TERM, INT and HUP.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
