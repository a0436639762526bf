// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorPass.h"

#include "SecretText.h"
#include "SecureWipe.h"
#include "TextEncoding.h"
#include "Twofish.h"
#include "WipingAllocator.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace velloquin::ui {

namespace {

// Decrypted text is shorter than its text form: reserving the input's size
// spares copying a text of megabytes as it grows.
template <typename TransformLine>
QString transformLines(const QString& text, QChar separator, TransformLine transform) {
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    int lineNumber = 1;
    for (;;) {
        const qsizetype end = text.indexOf(separator, start);
        const QStringView line = QStringView(text).mid(start, end < 0 ? -1 : end - start);
        if (!line.isEmpty()) {
            transform(line, lineNumber, result);
        }
        if (end < 0) {
            return result;
        }
        result += u'\n';
        start = end + 1;
        ++lineNumber;
    }
}

// The UTF-8 bytes of `line` in `bytes`, whose buffer is reused from line to
// line: most lines are ASCII, and converting them needs no allocation.
void toUtf8(QStringView line, SecretString& bytes) {
    bytes.resize(static_cast<std::size_t>(line.size()));
    const char16_t* units = line.utf16();
    char16_t high = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        high |= units[i];
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(units[i]);
    }
    if (high >= 0x80) {
        QByteArray converted = line.toUtf8();
        bytes.assign(converted.constData(), static_cast<std::size_t>(converted.size()));
        secureWipe(converted.data(), static_cast<std::size_t>(converted.size()));
    }
}

} // namespace

void encryptLines(TTwofish& cipher, const QString& text, QChar separator,
                  const std::function<void(const QString&)>& takeChunk) {
    // A second thread encrypts, in order as the chain demands, and hands over
    // the text form a few thousand lines at a time; this thread takes each
    // chunk as it comes, so showing the result overlaps computing it.
    constexpr int kChunkLines = 4096;
    std::mutex mutex;
    std::condition_variable chunkReady;
    std::deque<QString> chunks; // guarded by mutex
    bool finished = false;      // guarded by mutex
    std::exception_ptr failure;
    const auto handOver = [&](QString& chunk) {
        {
            const std::lock_guard lock(mutex);
            chunks.push_back(std::move(chunk));
        }
        chunkReady.notify_one();
        chunk = QString();
    };
    std::thread encryption([&] {
        SecretString plain;
        QString chunk;
        try {
            int linesInChunk = 0;
            for (qsizetype start = 0;;) {
                const qsizetype end = text.indexOf(separator, start);
                const QStringView line = QStringView(text).mid(start, end < 0 ? -1 : end - start);
                if (!line.isEmpty()) {
                    toUtf8(line, plain);
                    const std::string encrypted = cipher.EncryptString(plain);
                    chunk += QLatin1StringView(encrypted.data(), static_cast<qsizetype>(encrypted.size()));
                }
                if (end < 0) {
                    break;
                }
                chunk += u'\n';
                start = end + 1;
                if (++linesInChunk == kChunkLines) {
                    handOver(chunk);
                    linesInChunk = 0;
                }
            }
            handOver(chunk);
        } catch (...) {
            failure = std::current_exception();
        }
        secureWipe(plain.data(), plain.size());
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        chunkReady.notify_one();
    });
    for (;;) {
        std::unique_lock lock(mutex);
        chunkReady.wait(lock, [&] { return !chunks.empty() || finished; });
        if (chunks.empty()) {
            break;
        }
        const QString chunk = std::move(chunks.front());
        chunks.pop_front();
        lock.unlock();
        if (!failure) {
            takeChunk(chunk);
        }
    }
    encryption.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QString decryptLines(TTwofish& cipher, const QString& text, QChar separator) {
    return transformLines(text, separator, [&cipher](QStringView line, int lineNumber, QString& out) {
        const QByteArray encrypted = line.toUtf8();
        std::string plain;
        try {
            plain = cipher.DecryptString({encrypted.constData(), static_cast<std::size_t>(encrypted.size())});
        } catch (const std::exception& error) {
            throw ELineError("Line " + std::to_string(lineNumber) + ": " + error.what());
        }
        QString decoded = decodeText(QByteArrayView(plain.data(), static_cast<qsizetype>(plain.size()))).text;
        secureWipe(plain.data(), plain.size());
        out += decoded;
        settings::wipeSecret(decoded);
    });
}

} // namespace velloquin::ui
