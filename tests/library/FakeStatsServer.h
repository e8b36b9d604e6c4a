#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace telvane::test {

// A media server that answers only what the home screen asks: each path (with its query) gets
// the body set for it, and every request is recorded with its time since the server started.
class FakeStatsServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        QString target; // path and query, as sent
        qint64 atMs = 0;
        QByteArray token; // the application's token header, empty when absent
    };

    FakeStatsServer()
    {
        m_clock.start();
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
    }
    void answer(const QString& target, const QByteArray& body) { m_bodies[target] = body; }
    // Requests for `target` get no answer at all: the connection is closed.
    void refuse(const QString& target) { m_bodies[target] = QByteArray(); }

    QList<Request> requests;

    QList<Request> requestsFor(const QString& target) const
    {
        QList<Request> found;
        for (const Request& request : requests)
            if (request.target == target)
                found << request;
        return found;
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            QByteArray token;
            for (const QByteArray& header : buffer->left(buffer->indexOf("\r\n\r\n")).split('\n'))
                if (header.toLower().startsWith("x-telvane-token:"))
                    token = header.mid(header.indexOf(':') + 1).trimmed();
            const Request request{line.value(0), QString::fromLatin1(line.value(1)),
                                  m_clock.elapsed(), token};
            requests << request;
            const auto body = m_bodies.constFind(request.target);
            if (body != m_bodies.constEnd() && body->isNull()) {
                socket->abort();
                return;
            }
            const QByteArray content = body == m_bodies.constEnd() ? QByteArray("{}") : *body;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" +
                          content);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QElapsedTimer m_clock;
    QHash<QString, QByteArray> m_bodies;
};

} // namespace telvane::test
