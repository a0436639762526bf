// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunOnceListener.h"

#include "RunOnceBlock.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

namespace velloquin::desktop {

namespace {

// A connection that does not complete its block within this long is dropped.
constexpr int kClientTimeoutMs = 2000;
// How often a listener stopped by an accept error (no file descriptor left) tries again.
constexpr int kRelistenMs = 1000;

void answer(const QPointer<QLocalSocket>& client) {
    if (client != nullptr) {
        client->write(&kRunOnceAnswer, 1);
        client->flush();
        client->disconnectFromServer();
    }
}

} // namespace

TRunOnceListener::TRunOnceListener(QObject* windowSide) : m_windowSide(windowSide), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &TRunOnceListener::acceptConnection);
}

bool TRunOnceListener::listen(const QString& socketPath, QString& error) {
    m_socketPath = socketPath;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        error = m_server->errorString();
        return false;
    }
    auto* watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this, &TRunOnceListener::listenAgainWhenStopped);
    watch->start(kRelistenMs);
    return true;
}

void TRunOnceListener::listenAgainWhenStopped() {
    // QLocalServer closes itself for good when accept() fails.
    if (!m_server->isListening()) {
        QLocalServer::removeServer(m_socketPath);
        m_server->listen(m_socketPath);
    }
}

void TRunOnceListener::acceptConnection() {
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        m_clients.removeAll(nullptr);
        while (m_clients.size() >= kMaxConnections) {
            // Idle connections must not take every descriptor: the oldest gives way.
            m_clients.takeFirst()->abort();
            m_clients.removeAll(nullptr);
        }
        m_clients.append(client);
        struct Received {
            QByteArray bytes;
            bool complete = false;
        };
        auto received = std::make_shared<Received>();
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // A client that never completes its block is not waited for.
        QTimer::singleShot(kClientTimeoutMs, client, [client] { client->abort(); });
        connect(client, &QLocalSocket::readyRead, this, [this, client, received] {
            received->bytes.append(client->readAll());
            if (received->complete) {
                return;
            }
            const auto arguments = DecodeRunOnceBlock(
                std::string_view(received->bytes.constData(), static_cast<std::size_t>(received->bytes.size())));
            if (!arguments) {
                if (received->bytes.size() > static_cast<qsizetype>(kRunOnceBlockSize)) {
                    client->abort();
                }
                return;
            }
            received->complete = true;
            QStringList words;
            for (const std::string& word : *arguments) {
                words << QFile::decodeName(QByteArray::fromStdString(word));
            }
            const QPointer<QLocalSocket> guarded(client);
            QMetaObject::invokeMethod(
                m_windowSide,
                [this, guarded, words] {
                    // On the window's thread: taken, so the later start may now hear it.
                    emit blockReceived(words);
                    QMetaObject::invokeMethod(
                        this, [guarded] { answer(guarded); }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace velloquin::desktop
