// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundSync.h"

#include <cerrno>
#include <unistd.h>

namespace velloquin {

BackgroundSync::~BackgroundSync() {
    finish();
}

void BackgroundSync::start() {
    m_thread = std::thread(&BackgroundSync::run, this);
}

void BackgroundSync::written(std::uint64_t total) {
    if (total - m_syncedFrom < kStep) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        if (m_requested || m_running || m_stopping) {
            return;
        }
        m_requested = true;
    }
    m_syncedFrom = total;
    m_changed.notify_all();
}

int BackgroundSync::finish() {
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    const std::lock_guard lock(m_mutex);
    return m_error;
}

void BackgroundSync::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_requested || m_stopping; });
        // The caller syncs at the end itself: a sync asked for just before adds nothing.
        if (m_stopping) {
            return;
        }
        m_requested = false;
        m_running = true;
        lock.unlock();
        const int result = ::fdatasync(m_fd);
        const int error = result == 0 ? 0 : errno;
        lock.lock();
        m_running = false;
        // A file that cannot be synced (a pipe, a device) has nothing to flush early.
        if (error != 0 && error != EINVAL && error != EROFS && m_error == 0) {
            m_error = error;
        }
    }
}

} // namespace velloquin
