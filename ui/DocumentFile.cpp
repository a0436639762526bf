#include "DocumentFile.h"

#include "ReplacementFile.h"
#include "WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace velloquin::ui {

TDocumentContent readDocument(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Cannot open file " + path.toStdString());
    }
    if (file.size() > kMaxEditorFileSize) {
        return {{}, TTextEncoding::Utf8, QStringLiteral("is larger than 64 MiB")};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error("Cannot open file " + path.toStdString());
    }
    if (bytes.contains('\0')) {
        return {{}, TTextEncoding::Utf8, QStringLiteral("holds binary data")};
    }
    TDecodedText decoded = decodeText(bytes);
    decoded.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    decoded.text.replace(u'\r', u'\n');
    return {std::move(decoded.text), decoded.encoding, {}};
}

void writeDocument(const QString& path, const QString& text, TTextEncoding encoding) {
    QString lines = text;
    lines.replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = encodeText(lines, encoding);
    try {
        ReplacementFile::replaceWith(localPath(path),
                                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const ReplacementFile::Error&) {
        throw std::runtime_error("Cannot create file " + path.toStdString());
    }
}

} // namespace velloquin::ui
