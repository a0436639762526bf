// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrivateDesktopSession.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <string_view>

inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the settings file lands when the user's settings folder is `folder`.
inline QString settingsFilePath(const QTemporaryDir& folder) {
    return folder.filePath(QStringLiteral("Velloquin/Velloquin.conf"));
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeSettingsFile(const QTemporaryDir& folder, const QByteArray& content) {
    QDir().mkpath(folder.filePath(QStringLiteral("Velloquin")));
    QFile file(settingsFilePath(folder));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
}
