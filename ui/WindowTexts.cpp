// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowTexts.h"

#include <QFile>
#include <QFileInfo>

namespace velloquin::ui {

QStringList fileDialogFilters() {
    return {QStringLiteral("Image files (*.jpg *.jpeg *.bmp *.pic *.ico *.wmf *.psd *.gif *.png *.tiff *.tif)"),
            QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")};
}

QString errorBoxText(const QString& message) {
    return message.endsWith(u'.') ? message : message + u'.';
}

QString fileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString fromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString trimmedPath(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32) {
        ++begin;
    }
    while (end > begin && text[end - 1].unicode() <= 32) {
        --end;
    }
    return text.mid(begin, end - begin);
}

} // namespace velloquin::ui
