#include "EditorPass.h"

#include "SecureWipe.h"
#include "TextEncoding.h"
#include "Twofish.h"

#include <QStringList>

namespace velloquin::ui {

namespace {

template <typename TransformLine> QString transformLines(const QString& text, TransformLine transform) {
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    int lineNumber = 1;
    for (;;) {
        const qsizetype end = text.indexOf(u'\n', start);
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

} // namespace

QString encryptLines(TTwofish& cipher, const QString& text) {
    return transformLines(text, [&cipher](QStringView line, int, QString& out) {
        QByteArray plain = line.toUtf8();
        const std::string encrypted = cipher.EncryptString({plain.constData(), static_cast<std::size_t>(plain.size())});
        secureWipe(plain.data(), static_cast<std::size_t>(plain.size()));
        out += QLatin1StringView(encrypted.data(), static_cast<qsizetype>(encrypted.size()));
    });
}

QString decryptLines(TTwofish& cipher, const QString& text) {
    return transformLines(text, [&cipher](QStringView line, int lineNumber, QString& out) {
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
