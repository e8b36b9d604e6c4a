#pragma once

#include <QTcpServer>
#include <QTcpSocket>

namespace telvane::test {

// Answers every connection with one fixed text, as a small FTP greeting or HTTP answer does.
class Greeter : public QTcpServer
{
public:
    explicit Greeter(QByteArray text) : m_text(std::move(text))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // An HTTP client speaks first; the reply waits for its request.
                if (m_text.startsWith("HTTP"))
                    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                        socket->readAll();
                        socket->write(m_text);
                        socket->disconnectFromHost();
                    });
                else
                    socket->write(m_text);
            }
        });
    }

private:
    QByteArray m_text;
};

} // namespace telvane::test
