// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BackgroundJob.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace velloquin::ui {

// The works of the window's jobs take turns: one starts only once the one
// before it has returned, a cancelled job's included. Cancel gives the window
// back at once, but a key derivation cannot be stopped and holds its memory
// until it ends; without turns, each Decrypt, Cancel and Decrypt again would
// add one more derivation running at the same time. Shared with the jobs'
// threads, which may outlive the window.
class TWorkTurns : public std::enable_shared_from_this<TWorkTurns> {
public:
    // How many works made by inTurn() have not yet returned (or been dropped
    // unrun). While the window runs no job, these are cancelled ones.
    int unfinished() const { return m_unfinished; }

    // `work` run in its turn: it waits for the works before it to return, and
    // is skipped when its own job was cancelled while it waited. `started` is
    // set when its turn comes.
    TBackgroundJob::Work inTurn(TBackgroundJob::Work work, std::shared_ptr<std::atomic<bool>> started);

private:
    std::mutex m_turn;
    std::atomic<int> m_unfinished{0};
};

} // namespace velloquin::ui
