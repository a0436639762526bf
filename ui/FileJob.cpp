#include "FileJob.h"

#include "CipherErrors.h"
#include "ProgramCipher.h"
#include "Twofish.h"

#include <QFile>
#include <QMetaObject>

namespace velloquin::ui {

TFileJob::TFileJob(Kind kind, const QString& inputPath, const QString& outputPath, SecretBuffer key, SecretBuffer iv,
                   QObject* parent)
    : QObject(parent), m_kind(kind), m_inputPath(QFile::encodeName(inputPath).toStdString()),
      m_outputPath(QFile::encodeName(outputPath).toStdString()), m_key(std::move(key)), m_iv(std::move(iv)) {}

TFileJob::~TFileJob() {
    m_cancelled = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TFileJob::start() {
    m_thread = std::thread(&TFileJob::run, this);
}

void TFileJob::run() {
    QString error;
    bool cancelled = false;
    try {
        TTwofish cipher;
        prepareProgramCipher(cipher, m_key.view(), m_iv.view());
        cipher.FileProgress = [this](std::uint64_t done, std::uint64_t total) {
            m_done = done;
            m_total = total;
            return !m_cancelled.load(std::memory_order_relaxed);
        };
        if (m_kind == Kind::Encrypt) {
            cipher.EncryptFile(m_inputPath, m_outputPath);
        } else {
            cipher.DecryptFile(m_inputPath, m_outputPath);
        }
        cipher.Burn();
    } catch (const EOperationCancelled&) {
        cancelled = true;
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    // The job may be gone by the time the window's thread gets to this.
    QMetaObject::invokeMethod(
        this, [this, error, cancelled] { emit finished(error, cancelled); }, Qt::QueuedConnection);
}

} // namespace velloquin::ui
