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

} // namespace

TRunOnceListener::TRunOnceListener() : m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &TRunOnceListener::acceptConnection);
}

bool TRunOnceListener::listen(const QString& socketPath, QString& error) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(socketPath)) {
        return true;
    }
    error = m_server->errorString();
    return false;
}

void TRunOnceListener::acceptConnection() {
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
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
            client->write(&kRunOnceAnswer, 1);
            client->flush();
            client->disconnectFromServer();
            QStringList words;
            for (const std::string& word : *arguments) {
                words << QFile::decodeName(QByteArray::fromStdString(word));
            }
            emit blockReceived(words);
        });
    }
}

} // namespace velloquin::desktop
