// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BackgroundSync.h"
#include "DirectWriter.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velloquin {

// Writes to a file descriptor on a second thread, so that the cipher works on
// the next data while the kernel copies the last into the file. A few fixed
// buffers take turns: memory stays the same whatever the amount written, and
// a write the disk holds up for a moment does not stop the cipher. The thread
// starts when the first buffer is full; an output that fits in one is written
// by finish() itself. The buffers are wiped on destruction because they may
// hold plaintext.
class BackgroundWriter {
public:
    // Large writes: a new file's blocks are allocated, and made readable once
    // written, a write at a time; and a direct write pins fewer pages.
    static constexpr std::size_t kBufferSize = 8 * 1024 * 1024;
    static constexpr std::size_t kBufferCount = 4;

    enum class PageCache {
        Use,
        // For a new regular file that is synced before it is named: it is
        // also synced along the way.
        BypassWhenPossible,
    };

    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // `name` is the file's path, for the messages.
    BackgroundWriter(int fd, std::string name, PageCache pageCache = PageCache::Use);
    // Throws EFileError "Twofish: Error writing output file: NAME (REASON)" when an earlier write failed.
    void write(const std::uint8_t* data, std::size_t size);
    // Waits until everything is written; throws as write() does.
    void finish();

private:
    // Buffers on huge-page boundaries fill with a page fault per 2 MiB instead
    // of one per 4 KiB, and a direct write pins four pages instead of 2048.
    static constexpr std::size_t kHugePageSize = 2 * 1024 * 1024;
    static_assert(kBufferSize % kHugePageSize == 0 && kHugePageSize % DirectWriter::kAlignment == 0);

    struct AlignedFree {
        void operator()(std::uint8_t* buffer) const noexcept;
    };

    // Buffer `index`, with huge pages after its first `smallPagesFirst` bytes.
    void allocateBuffer(std::size_t index, std::size_t smallPagesFirst);
    void handOff();
    void throwIfFailed() const;
    void run();

    int m_fd;
    // Both are used by the writing thread alone while it runs, and by the
    // caller's thread only before it starts or once it is idle.
    DirectWriter m_output;
    std::optional<BackgroundSync> m_sync;
    std::string m_name;
    std::unique_ptr<std::uint8_t[], AlignedFree> m_buffers[kBufferCount];
    // How much of each buffer ever held data: only that needs wiping, and
    // wiping untouched memory would cost a small file's run its pages.
    std::size_t m_touched[kBufferCount] = {};
    std::size_t m_filling = 0; // the buffer after the queued ones
    std::size_t m_used = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Full buffers wait in turn from m_oldest; the writing thread keeps the
    // one it writes counted until it is done with it.
    std::size_t m_oldest = 0;               // guarded by m_mutex
    std::size_t m_queued = 0;               // guarded by m_mutex
    std::size_t m_sizes[kBufferCount] = {}; // guarded by m_mutex
    bool m_failed = false;                  // guarded by m_mutex
    int m_error = 0;                        // guarded by m_mutex
    bool m_stopping = false;                // guarded by m_mutex
    std::thread m_thread;
};

} // namespace velloquin
