/*
 * Sends GET requests past any proxy and turns each finished reply into a plain value that needs no
 * further event handling. A separate socket check tells whether the port is open at all.
 */
#pragma once

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>

namespace telvane::test {

// Plain requests to the media server on loopback, each waited for (at most 15 s).
class HttpClient
{
public:
    struct Answer
    {
        int status = 0; // 0: no answer
        QString error;
        QByteArray body;
        // Names in lower case.
        QHash<QByteArray, QByteArray> headers;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };

    explicit HttpClient(int port) : m_port(port) { m_network.setProxy(QNetworkProxy::NoProxy); }

    Answer get(const QString& path, const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        // The path goes in last, so percent escapes in it, such as %20, are not taken for
        // placeholders. It must begin with a slash.
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
        request.setTransferTimeout(15000);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = m_network.get(request);
        // A second longer than the transfer timeout, so a silent server ends as a finished reply
        // with an error.
        waitUntil([reply] { return reply->isFinished(); }, 16000);
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError)
            answer.error = reply->errorString();
        answer.body = reply->readAll();
        // Of repeated headers only the last one is kept.
        for (const auto& [name, value] : reply->rawHeaderPairs())
            answer.headers.insert(name.toLower(), value);
        reply->deleteLater();
        return answer;
    }

    // Whether anything accepts connections on the port now.
    bool listening() const
    {
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        return socket.waitForConnected(3000);
    }

private:
    int m_port;
    QNetworkAccessManager m_network;
};

} // namespace telvane::test
