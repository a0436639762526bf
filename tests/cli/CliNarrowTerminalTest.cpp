// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line on a real terminal 30 columns wide: tmux runs the tool in
// a pane of that size and shows what the screen holds after the run.
#include "EndProcesses.h"
#include "ProcessRunner.h"
#include "TestSupport.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using velloquin::test::runProcess;
using velloquin::test::writeFile;

namespace {

using namespace std::chrono_literals;

// A tmux server of its own, on a socket in a temporary folder; it and what
// runs in its pane have exited by the time the test removes the folder.
class PrivateTmux {
public:
    explicit PrivateTmux(std::string socket) : m_socket(std::move(socket)) {}
    ~PrivateTmux() {
        if (m_serverPid > 0) {
            velloquin::test::endProcesses(velloquin::test::processTree(m_serverPid));
        }
    }
    PrivateTmux(const PrivateTmux&) = delete;
    PrivateTmux& operator=(const PrivateTmux&) = delete;

    velloquin::test::ProcessResult run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"-S", m_socket, "-f", "/dev/null"});
        return runProcess("/usr/bin/tmux", arguments);
    }
    // Starts `command` in a detached pane of `columns` x `rows`.
    bool start(const std::string& command, int columns, int rows) {
        if (run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), command}).exitStatus !=
            0) {
            return false;
        }
        m_serverPid = std::stoi(run({"display-message", "-p", "#{pid}"}).standardOutput);
        return true;
    }
    std::string screen() const { return run({"capture-pane", "-p"}).standardOutput; }

private:
    std::string m_socket;
    pid_t m_serverPid = -1;
};

std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.find_first_not_of(' ') != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(CliNarrowTerminalTest, TheProgressLineLeavesNothingBehindOnA30ColumnTerminal) {
    velloquin::test::TemporaryFolder folder;
    writeFile(folder / "password", "s3cret\n");
    writeFile(folder / "key", "key\n");
    {
        std::ofstream big(folder / "big", std::ios::binary);
        big.seekp(256LL * 1024 * 1024 - 1);
        big.put('\0');
    }
    const auto quoted = [&folder](const std::string& name) {
        return "'" + (folder / name).string() + "'";
    };
    // The portable kernel, the slowest, leaves time for redraws on any processor.
    const std::string command = std::string("VELLOQUIN_CIPHER_KERNEL=portable '") + VELLOQUIN_CLI_PATH +
                                "' encrypt-file --password-file " + quoted("password") + " --key-file " +
                                quoted("key") + " " + quoted("big") + " " + quoted("enc") +
                                "; echo \"ended $?\"; exec sleep 600";
    PrivateTmux tmux((folder / "tmux").string());
    ASSERT_TRUE(tmux.start(command, 30, 12));

    std::string screen;
    for (auto end = std::chrono::steady_clock::now() + 120s;
         screen.find("ended") == std::string::npos && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(100ms);
        screen = tmux.screen();
    }
    EXPECT_EQ(nonEmptyLines(screen), std::vector<std::string>{"ended 0"}) << screen;
}

} // namespace
