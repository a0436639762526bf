// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace velloquin::settings {

// The desktop's secret store could not be reached, or refused the request.
class SecretStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Synchronous access to the desktop's secret store (the Secret Service on
// Linux, the Credential Manager on Windows) under one service name. Needs a
// running QCoreApplication; each call waits for the store's answer in a local
// event loop. Never falls back to storing anything in the clear.
class SecretStore {
public:
    explicit SecretStore(QString service);

    // None when no secret is stored under `key`. Throws SecretStoreUnavailable.
    std::optional<QString> read(const QString& key) const;
    // Throws SecretStoreUnavailable.
    void write(const QString& key, const QString& value) const;

private:
    QString m_service;
};

} // namespace velloquin::settings
