#include "EditorPass.h"

#include "Radix64.h"
#include "SecureWipe.h"
#include "TextEncoding.h"
#include "Twofish.h"

#include <QStringList>
#include <atomic>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace velloquin::ui {

namespace {

constexpr std::size_t kFailed = std::numeric_limits<std::size_t>::max();

// `capacity` is a good guess of the result's size: growing a text of
// megabytes means copying it again.
template <typename TransformLine>
QString transformLines(const QString& text, QChar separator, qsizetype capacity, TransformLine transform) {
    QString result;
    result.reserve(capacity);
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
void toUtf8(QStringView line, std::string& bytes) {
    bytes.resize(static_cast<std::size_t>(line.size()));
    const char16_t* units = line.utf16();
    char16_t high = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        high |= units[i];
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(units[i]);
    }
    if (high >= 0x80) {
        const QByteArray converted = line.toUtf8();
        bytes.assign(converted.constData(), static_cast<std::size_t>(converted.size()));
    }
}

} // namespace

QString encryptLines(TTwofish& cipher, const QString& text, QChar separator) {
    std::vector<QStringView> lines;
    for (qsizetype start = 0;;) {
        const qsizetype end = text.indexOf(separator, start);
        lines.push_back(QStringView(text).mid(start, end < 0 ? -1 : end - start));
        if (end < 0) {
            break;
        }
        start = end + 1;
    }

    // Two threads in a pipeline: this one encrypts the lines in order, as the
    // chain demands, while a second turns finished lines into their text form.
    std::vector<std::string> encrypted(lines.size());
    std::atomic<std::size_t> linesEncrypted{0};
    std::exception_ptr failure;
    const TStringMode stringMode = cipher.StringMode;
    cipher.StringMode = TStringMode::smNormal;
    QString result;
    // An ASCII line of n characters becomes about 4 (n + 16) / 3 characters.
    result.reserve(text.size() / 3 * 4 + static_cast<qsizetype>(lines.size()) * 23);
    std::thread textForm([&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::size_t ready = linesEncrypted.load(std::memory_order_acquire);
            while (ready <= i && ready != kFailed) {
                std::this_thread::yield();
                ready = linesEncrypted.load(std::memory_order_acquire);
            }
            if (ready == kFailed) {
                return;
            }
            if (i > 0) {
                result += u'\n';
            }
            const std::string line = Radix64Encode(encrypted[i]);
            result += QLatin1StringView(line.data(), static_cast<qsizetype>(line.size()));
        }
    });
    std::string plain;
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].isEmpty()) {
                toUtf8(lines[i], plain);
                encrypted[i] = cipher.EncryptString(plain);
            }
            linesEncrypted.store(i + 1, std::memory_order_release);
        }
    } catch (...) {
        failure = std::current_exception();
        linesEncrypted.store(kFailed, std::memory_order_release);
    }
    textForm.join();
    cipher.StringMode = stringMode;
    secureWipe(plain.data(), plain.size());
    if (failure) {
        std::rethrow_exception(failure);
    }
    return result;
}

QString decryptLines(TTwofish& cipher, const QString& text, QChar separator) {
    return transformLines(text, separator, text.size(), [&cipher](QStringView line, int lineNumber, QString& out) {
        const QByteArray encrypted = line.toUtf8();
        std::string plain;
        try {
            plain = cipher.DecryptString({encrypted.constData(), static_cast<std::size_t>(encrypted.size())});
        } catch (const std::exception& error) {
            throw ELineError("Line " + std::to_string(lineNumber) + ": " + error.what());
        }
        out += decodeText(QByteArrayView(plain.data(), static_cast<qsizetype>(plain.size()))).text;
        secureWipe(plain.data(), plain.size());
    });
}

} // namespace velloquin::ui
