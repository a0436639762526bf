// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace velloquin {

// Syncs a file on a thread of its own while it is still being written. A file
// that must reach the disk before it is named pays for the device's flush
// anyway; on many disks, virtual ones above all, that flush takes time in
// proportion to the data not yet flushed, so flushing along the way lets the
// disk work while the processor does, and leaves the final sync little to do.
class BackgroundSync {
public:
    explicit BackgroundSync(int fd) : m_fd(fd) {}
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // Starts the syncing thread; throws std::system_error when it cannot.
    // Called by the owner before the file's writer tells it anything.
    void start();
    // Tells how many bytes the file holds by now; asks for a sync when enough
    // came since the last was asked for and none is waiting or running.
    // Never waits for one. Called from one thread only.
    void written(std::uint64_t total);
    // Waits for a running sync. Returns the errno of the first sync that
    // failed, or 0. The caller must report it: the kernel tells a write-back
    // error to one sync only, so the final sync may no longer see it.
    int finish();

private:
    // Syncing more often costs a flush each time for no gain.
    static constexpr std::uint64_t kStep = 64 * 1024 * 1024;

    void run();

    int m_fd;
    std::uint64_t m_syncedFrom = 0; // the size when the last sync was asked for
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false; // guarded by m_mutex
    bool m_running = false;   // guarded by m_mutex
    bool m_stopping = false;  // guarded by m_mutex
    int m_error = 0;          // guarded by m_mutex
    std::thread m_thread;
};

} // namespace velloquin
