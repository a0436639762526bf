// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentFile.h"

#include "ReplacementFile.h"
#include "TextEditor.h"
#include "WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace velloquin::ui {

namespace {

qsizetype longestLine(const QString& text) {
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; end = text.indexOf(u'\n', start)) {
        longest = std::max(longest, end - start);
        start = end + 1;
    }
    return std::max(longest, text.size() - start);
}

} // namespace

TDocumentContent readDocument(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir()) {
        throw std::runtime_error("Cannot open file " + path.toStdString() + " (Is a directory)");
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Cannot open file " + path.toStdString() + " (" + file.errorString().toStdString() +
                                 ")");
    }
    if (file.size() > kMaxEditorFileSize) {
        return {{}, TTextEncoding::Utf8, QStringLiteral("is larger than 64 MiB")};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error("Cannot open file " + path.toStdString() + " (" + file.errorString().toStdString() +
                                 ")");
    }
    if (bytes.contains('\0')) {
        return {{}, TTextEncoding::Utf8, QStringLiteral("holds binary data")};
    }
    TDecodedText decoded = decodeText(bytes);
    decoded.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    decoded.text.replace(u'\r', u'\n');
    // Other line breaks than the editor's would stay inside a line there.
    decoded.text = withPlainLineBreaks(std::move(decoded.text));
    if (longestLine(decoded.text) > kMaxEditorLineLength) {
        return {
            {}, TTextEncoding::Utf8, QStringLiteral("has a line longer than %1 characters").arg(kMaxEditorLineLength)};
    }
    const bool endsWithLineBreak = decoded.text.endsWith(u'\n');
    if (endsWithLineBreak) {
        decoded.text.chop(1);
    }
    return {std::move(decoded.text), decoded.encoding, {}, endsWithLineBreak};
}

void writeDocument(const QString& path, const QString& text, TTextEncoding encoding) {
    QString lines = text;
    lines.replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = encodeText(lines, encoding);
    try {
        ReplacementFile::replaceWith(localPath(path),
                                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const ReplacementFile::Error& error) {
        throw std::runtime_error("Cannot create file " + path.toStdString() + " (" + error.what() + ")");
    }
}

} // namespace velloquin::ui
