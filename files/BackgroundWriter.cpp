// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundWriter.h"

#include "FileErrors.h"
#include "SecureWipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace velloquin {

namespace {

// Asking the kernel to start writing back every few MiB keeps the dirty data
// small, so the final sync of the file has little left to wait for.
constexpr off_t kWritebackStep = 8 * 1024 * 1024;

} // namespace

void BackgroundWriter::AlignedFree::operator()(std::uint8_t* buffer) const noexcept {
    std::free(buffer);
}

BackgroundWriter::BackgroundWriter(int fd, std::string name, PageCache pageCache)
    : m_fd(fd), m_output(fd, pageCache == PageCache::BypassWhenPossible), m_name(std::move(name)) {
    if (pageCache == PageCache::BypassWhenPossible) {
        m_sync.emplace(fd);
    }
    // A small output uses only the start of the first buffer: it takes its
    // pages one by one, and the other buffers only come with the thread.
    allocateBuffer(0, kHugePageSize);
}

void BackgroundWriter::allocateBuffer(std::size_t index, std::size_t smallPagesFirst) {
    auto& buffer = m_buffers[index];
    buffer.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kHugePageSize, kBufferSize)));
    if (!buffer) {
        throw std::bad_alloc();
    }
    // Only advice: without it the buffer works the same, with more faults.
    ::madvise(buffer.get() + smallPagesFirst, kBufferSize - smallPagesFirst, MADV_HUGEPAGE);
}

BackgroundWriter::~BackgroundWriter() {
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    for (std::size_t i = 0; i < kBufferCount; ++i) {
        secureWipe(m_buffers[i].get(), m_touched[i]);
    }
}

void BackgroundWriter::write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t take = std::min(size, kBufferSize - m_used);
        std::memcpy(m_buffers[m_filling].get() + m_used, data, take);
        m_used += take;
        m_touched[m_filling] = std::max(m_touched[m_filling], m_used);
        data += take;
        size -= take;
        if (m_used == kBufferSize) {
            handOff();
        }
    }
}

void BackgroundWriter::finish() {
    if (!m_thread.joinable()) {
        // All of it fitted in one buffer: writing it here spares a small
        // file the start of a thread and the waits for it.
        if (m_used > 0 && !m_output.write(m_buffers[m_filling].get(), m_used)) {
            throw EFileError(fileErrorText(kErrorWritingOutputFile, m_name, errno));
        }
        m_used = 0;
        return;
    }
    if (m_used > 0) {
        handOff();
    }
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queued == 0; });
        throwIfFailed();
    }
    if (const int error = m_sync ? m_sync->finish() : 0; error != 0) {
        throw EFileError(fileErrorText(kErrorWritingOutputFile, m_name, error));
    }
}

void BackgroundWriter::throwIfFailed() const {
    if (m_failed) {
        throw EFileError(fileErrorText(kErrorWritingOutputFile, m_name, m_error));
    }
}

void BackgroundWriter::handOff() {
    if (!m_thread.joinable()) {
        for (std::size_t i = 1; i < kBufferCount; ++i) {
            allocateBuffer(i, 0);
        }
        if (m_sync) {
            m_sync->start();
        }
        m_thread = std::thread(&BackgroundWriter::run, this);
    }
    {
        std::unique_lock lock(m_mutex);
        throwIfFailed();
        m_sizes[m_filling] = m_used;
        ++m_queued;
        // The next buffer to fill must be free: the writing thread lets go
        // of the oldest when it is written.
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_queued < kBufferCount; });
        throwIfFailed();
        m_filling = (m_oldest + m_queued) % kBufferCount;
    }
    m_used = 0;
}

void BackgroundWriter::run() {
    off_t written = 0;
    off_t writebackStart = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_queued > 0 || m_stopping; });
        // Stopped before finish(): the output is thrown away, so the rest need not be written.
        if (m_stopping) {
            return;
        }
        const std::uint8_t* data = m_buffers[m_oldest].get();
        const std::size_t size = m_sizes[m_oldest];
        const bool skip = m_failed;
        lock.unlock();

        bool ok = skip || m_output.write(data, size);
        const int error = ok ? 0 : errno;
        if (ok && !skip) {
            written += static_cast<off_t>(size);
            if (written - writebackStart >= kWritebackStep) {
                // Only a hint: a descriptor that is not a regular file refuses it, harmlessly.
                ::sync_file_range(m_fd, writebackStart, written - writebackStart, SYNC_FILE_RANGE_WRITE);
                writebackStart = written;
            }
            if (m_sync) {
                m_sync->written(static_cast<std::uint64_t>(written));
            }
        }

        lock.lock();
        if (!ok && !m_failed) {
            m_error = error;
        }
        m_failed = m_failed || !ok;
        m_oldest = (m_oldest + 1) % kBufferCount;
        --m_queued;
        m_changed.notify_all();
    }
}

} // namespace velloquin
