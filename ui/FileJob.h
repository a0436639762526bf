#pragma once

#include "SecretBuffer.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace velloquin::ui {

// One file encryption or decryption on a thread of its own, with a cipher
// component of its own, so the window keeps working meanwhile. Progress is
// read by polling; cancel() stops it at the next chunk with no output left
// behind. Destroying the job cancels it and waits for the thread.
class TFileJob : public QObject {
    Q_OBJECT

public:
    enum class Kind { Encrypt, Decrypt };

    TFileJob(Kind kind, const QString& inputPath, const QString& outputPath, SecretBuffer key, SecretBuffer iv,
             QObject* parent = nullptr);
    ~TFileJob() override;
    TFileJob(const TFileJob&) = delete;
    TFileJob& operator=(const TFileJob&) = delete;

    void start();
    void cancel() { m_cancelled = true; }

    Kind kind() const { return m_kind; }
    std::uint64_t done() const { return m_done; }
    std::uint64_t total() const { return m_total; }

signals:
    // Sent once, on the window's thread. `error` is empty on success.
    void finished(const QString& error, bool cancelled);

private:
    void run();

    Kind m_kind;
    std::string m_inputPath;
    std::string m_outputPath;
    SecretBuffer m_key;
    SecretBuffer m_iv;
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};

} // namespace velloquin::ui
