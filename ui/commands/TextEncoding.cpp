// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextEncoding.h"

#include "SecretText.h"

#include <QStringDecoder>
#include <array>

namespace velloquin::ui {

namespace {

// clang-format off
// Windows-1252 bytes 0x80 to 0x9F (the rest is Latin-1). The five bytes the
// code page leaves undefined read as the C1 control of the same number, so
// that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

char16_t windows1252Character(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t{byte};
}

// The Windows-1252 byte of `c`, or -1 when the code page has none.
int windows1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return c;
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

} // namespace

TDecodedText decodeText(QByteArrayView bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return {std::move(text), TTextEncoding::Utf8};
    }
    // The failed attempt may hold decrypted text: wiped before the buffer goes.
    settings::wipeSecret(text);
    text.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text[i] = QChar(windows1252Character(static_cast<unsigned char>(bytes[i])));
    }
    return {std::move(text), TTextEncoding::Windows1252};
}

QByteArray encodeText(const QString& text, TTextEncoding encoding) {
    if (encoding == TTextEncoding::Windows1252) {
        QByteArray bytes(text.size(), Qt::Uninitialized);
        bool fits = true;
        for (qsizetype i = 0; i < text.size() && fits; ++i) {
            const int byte = windows1252Byte(text[i].unicode());
            fits = byte >= 0;
            bytes[i] = static_cast<char>(byte);
        }
        if (fits) {
            return bytes;
        }
    }
    return text.toUtf8();
}

} // namespace velloquin::ui
