// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretStore.h"

#include "SecureWipe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace velloquin::settings {

namespace {

// Starts the job and waits for the store's answer. The window keeps painting
// meanwhile, but takes no user input, so no second command can start in the
// middle of the one that asked.
void runToEnd(QKeychain::Job& job) {
    if (QCoreApplication::instance() == nullptr) {
        throw SecretStoreUnavailable("the secret store needs a running application object");
    }
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

[[noreturn]] void throwUnavailable(const QKeychain::Job& job) {
    throw SecretStoreUnavailable(job.errorString().toStdString());
}

// The job keeps the secret's bytes until it goes, and has no call to wipe
// them; the copy it hands out shares its buffer, so wiping through that copy
// wipes the job's own.
void wipeJobData(const QKeychain::ReadPasswordJob& job) {
    const QByteArray shared = job.binaryData();
    secureWipe(const_cast<char*>(shared.constData()), static_cast<std::size_t>(shared.size()));
}

} // namespace

SecretStore::SecretStore(QString service) : m_service(std::move(service)) {}

std::optional<QString> SecretStore::read(const QString& key) const {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    runToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError: {
        QString secret = job.textData();
        wipeJobData(job);
        return secret;
    }
    case QKeychain::EntryNotFound:
        return std::nullopt;
    default:
        throwUnavailable(job);
    }
}

void SecretStore::write(const QString& key, const QString& value) const {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    runToEnd(job);
    if (job.error() != QKeychain::NoError) {
        throwUnavailable(job);
    }
}

} // namespace velloquin::settings
