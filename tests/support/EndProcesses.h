// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>
#include <vector>

namespace velloquin::test {

// Ending what a test started before removing the folders it writes in. The
// processes need not be children of the test (daemons and servers fork
// away), so they are watched in /proc rather than waited for.

// Whether the process has exited: it is gone, or a zombie that runs no more.
bool processHasEnded(pid_t pid);

// The process and every process it started, and theirs, that exist now.
std::vector<pid_t> processTree(pid_t root);

// Sends SIGTERM, then SIGKILL to any still running 10 seconds later, and
// returns once all have exited (or SIGKILL too has had 10 seconds).
void endProcesses(const std::vector<pid_t>& pids);

} // namespace velloquin::test
