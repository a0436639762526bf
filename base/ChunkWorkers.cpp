// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChunkWorkers.h"

#include <cassert>

namespace velloquin {

ChunkWorkers::ChunkWorkers() {
    const unsigned cores = std::thread::hardware_concurrency();
    for (unsigned i = 1; i < cores; ++i) {
        m_helpers.emplace_back([this] { helperLoop(); });
    }
}

ChunkWorkers::~ChunkWorkers() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workArrived.notify_all();
    for (std::thread& helper : m_helpers) {
        helper.join();
    }
}

void ChunkWorkers::run(std::size_t count, std::function<void(std::size_t)> task) {
    start(count, std::move(task));
    finish();
}

void ChunkWorkers::start(std::size_t count, std::function<void(std::size_t)> task) {
    {
        const std::lock_guard lock(m_mutex);
        assert(m_finished == m_count && "finish() the work started before");
        m_task = std::move(task);
        m_next = 0;
        m_count = count;
        m_finished = 0;
        ++m_generation;
    }
    m_workArrived.notify_all();
}

void ChunkWorkers::finish() {
    std::unique_lock lock(m_mutex);
    takeShare(lock);
    m_workDone.wait(lock, [this] { return m_finished == m_count; });
    m_task = nullptr;
}

std::size_t ChunkWorkers::takeShare(std::unique_lock<std::mutex>& lock) {
    std::size_t done = 0;
    while (m_next < m_count) {
        const std::size_t index = m_next++;
        const auto* task = &m_task;
        lock.unlock();
        (*task)(index);
        lock.lock();
        ++m_finished;
        ++done;
    }
    return done;
}

void ChunkWorkers::helperLoop() {
    std::unique_lock lock(m_mutex);
    std::size_t seen = 0;
    while (true) {
        m_workArrived.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping) {
            return;
        }
        seen = m_generation;
        if (takeShare(lock) > 0 && m_finished == m_count) {
            m_workDone.notify_all();
        }
    }
}

} // namespace velloquin
