// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velloquin {

// Runs independent pieces of work on every core: helper threads that live as
// long as the object, and the calling thread, which takes its share too.
class ChunkWorkers {
public:
    // One helper fewer than the processor has cores, at least none.
    ChunkWorkers();
    ~ChunkWorkers();
    ChunkWorkers(const ChunkWorkers&) = delete;
    ChunkWorkers& operator=(const ChunkWorkers&) = delete;

    // Calls task(i) once for each i in [0, count) and returns when all are
    // done. The task must not throw.
    void run(std::size_t count, std::function<void(std::size_t)> task);
    // The same in two steps, so that the caller can do other work between
    // them while the helpers start: start() hands the work to the helpers and
    // returns at once; finish() takes what is left on the calling thread and
    // waits for the rest. One piece of work at a time; finish() is harmless
    // when none runs.
    void start(std::size_t count, std::function<void(std::size_t)> task);
    void finish();

private:
    void helperLoop();
    // Takes indices until none is left; returns how many this thread did.
    std::size_t takeShare(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_workArrived;
    std::condition_variable m_workDone;
    std::function<void(std::size_t)> m_task; // guarded by m_mutex
    std::size_t m_next = 0;                  // guarded by m_mutex
    std::size_t m_count = 0;                 // guarded by m_mutex
    std::size_t m_finished = 0;              // guarded by m_mutex
    std::size_t m_generation = 0;            // guarded by m_mutex
    bool m_stopping = false;                 // guarded by m_mutex
    std::vector<std::thread> m_helpers;
};

} // namespace velloquin
