// SPDX-License-Identifier: GPL-3.0-or-later
#include "EndProcesses.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace velloquin::test {

namespace {

struct ProcessStatus {
    char state = '?';
    pid_t parent = 0;
};

// The state letter and parent of a process, from /proc; none once it is gone.
std::optional<ProcessStatus> processStatus(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    // The name before the state is in parentheses and may hold anything.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(line.substr(nameEnd + 1));
    ProcessStatus status;
    rest >> status.state >> status.parent;
    return status;
}

bool allEnded(const std::vector<pid_t>& pids) {
    return std::all_of(pids.begin(), pids.end(), processHasEnded);
}

} // namespace

std::vector<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (const auto status = processStatus(pid)) {
            children.emplace(status->parent, pid);
        }
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto child = first; child != last; ++child) {
            tree.push_back(child->second);
        }
    }
    return tree;
}

void endProcesses(const std::vector<pid_t>& pids) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        for (const pid_t pid : pids) {
            if (!processHasEnded(pid)) {
                ::kill(pid, signal);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!allEnded(pids) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (allEnded(pids)) {
            return;
        }
    }
}

bool processHasEnded(pid_t pid) {
    const auto status = processStatus(pid);
    return !status || status->state == 'Z' || status->state == 'X';
}

} // namespace velloquin::test
