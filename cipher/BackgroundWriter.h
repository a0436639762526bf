// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace velloquin {

// Writes to a file descriptor on a second thread, so that the cipher works on
// the next data while the kernel copies the last into the file. Two fixed
// buffers take turns: memory stays the same whatever the amount written. The
// buffers are wiped on destruction because they may hold plaintext.
class BackgroundWriter {
public:
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // `name` is the file's path, for the messages.
    BackgroundWriter(int fd, std::string name);
    // Throws EFileError "Twofish: Error writing output file: NAME (REASON)" when an earlier write failed.
    void write(const std::uint8_t* data, std::size_t size);
    // Waits until everything is written; throws as write() does.
    void finish();

private:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    void handOff();
    void waitUntilIdle(std::unique_lock<std::mutex>& lock);
    void run();

    int m_fd;
    std::string m_name;
    std::unique_ptr<std::uint8_t[]> m_buffers[2];
    int m_filling = 0;
    std::size_t m_used = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::uint8_t* m_pending = nullptr; // guarded by m_mutex
    std::size_t m_pendingSize = 0;           // guarded by m_mutex
    bool m_failed = false;                   // guarded by m_mutex
    int m_error = 0;                         // guarded by m_mutex
    bool m_stopping = false;                 // guarded by m_mutex
    std::thread m_thread;
};

} // namespace velloquin
