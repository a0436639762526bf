// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace velloquin::ui {

// One long operation (a file encryption, an embedding, a scan, a key
// derivation) on a thread of its own, so the window keeps working meanwhile.
// The work reports progress through the function it is given; the window
// reads it by polling. cancel() makes that function answer false, which stops
// the work at its next report with nothing left behind, and reports the job
// finished at once: a key derivation cannot be interrupted, so the window does
// not wait for it. The thread then ends on its own once the work returns, and
// its result is dropped. Destroying the job cancels it and waits only briefly.
class TBackgroundJob : public QObject {
    Q_OBJECT

public:
    // Answers false when the work is to stop.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;
    // Throws to fail; EOperationCancelled when it stopped on request. What it
    // captures must stay valid while it runs: shared ownership, not references
    // to the window.
    using Work = std::function<void(const Progress& progress)>;

    explicit TBackgroundJob(Work work, QObject* parent = nullptr);
    ~TBackgroundJob() override;
    TBackgroundJob(const TBackgroundJob&) = delete;
    TBackgroundJob& operator=(const TBackgroundJob&) = delete;

    void start();
    void cancel();

    std::uint64_t done() const;
    std::uint64_t total() const;

signals:
    // Sent once, on the window's thread. `error` is empty on success.
    void finished(const QString& error, bool cancelled);

private:
    struct Shared;
    void report(const QString& error, bool cancelled);

    std::shared_ptr<Shared> m_shared;
    bool m_reported = false;
};

} // namespace velloquin::ui
