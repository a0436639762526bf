// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace velloquin::ui {

// Documents are UTF-8; older ones in the Windows code page still open, and
// are saved back in it as long as their text fits, so an unchanged legacy
// document keeps its bytes.
enum class TTextEncoding { Utf8, Windows1252 };

struct TDecodedText {
    QString text;
    TTextEncoding encoding = TTextEncoding::Utf8;
};

// UTF-8 when `bytes` are valid UTF-8 (a byte-order mark is kept as text),
// else Windows-1252, which reads every byte.
TDecodedText decodeText(QByteArrayView bytes);

// `text` in `encoding`; in UTF-8 when it holds characters that Windows-1252 has not.
QByteArray encodeText(const QString& text, TTextEncoding encoding);

} // namespace velloquin::ui
