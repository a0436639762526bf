// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtText.h"

#include "SecureWipe.h"

namespace velloquin::cli {

QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8Text(const QString& text) {
    QByteArray bytes = text.toUtf8();
    std::string result(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    secureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return result;
}

} // namespace velloquin::cli
