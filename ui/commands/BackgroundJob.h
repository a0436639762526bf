// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace velloquin::ui {

// One long operation (a file encryption, an embedding, a scan) on a thread of
// its own, so the window keeps working meanwhile. The work reports progress
// through the function it is given; the window reads it by polling. cancel()
// makes that function answer false, which stops the work at its next report
// with nothing left behind. Destroying the job cancels it and waits.
class TBackgroundJob : public QObject {
    Q_OBJECT

public:
    // Answers false when the work is to stop.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
    // Throws to fail; EOperationCancelled when it stopped on request.
    using Work = std::function<void(const Progress& progress)>;

    explicit TBackgroundJob(Work work, QObject* parent = nullptr);
    ~TBackgroundJob() override;
    TBackgroundJob(const TBackgroundJob&) = delete;
    TBackgroundJob& operator=(const TBackgroundJob&) = delete;

    void start();
    void cancel() { m_cancelled = true; }

    std::uint64_t done() const { return m_done; }
    std::uint64_t total() const { return m_total; }

signals:
    // Sent once, on the window's thread. `error` is empty on success.
    void finished(const QString& error, bool cancelled);

private:
    void run();

    Work m_work;
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};

} // namespace velloquin::ui
