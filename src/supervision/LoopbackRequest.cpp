#include "supervision/LoopbackRequest.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <qcorosignal.h>

namespace telvane {

namespace {

// The head of an answer: its status and where its body starts, once the blank line is in.
struct Head
{
    int status = 0;
    qsizetype bodyStart = -1;
    // -1: not announced; the body then runs until the server closes (the media server gives
    // the length of every answer, so no chunked body is expected here).
    qint64 contentLength = -1;
};

Head parseHead(const QByteArray& bytes)
{
    Head head;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return head;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine.first().startsWith("HTTP/"))
        return head;
    bool number = false;
    const int status = statusLine.at(1).toInt(&number);
    if (!number || status < 100 || status > 999)
        return head;
    head.status = status;
    head.bodyStart = end + 4;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 &&
            line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            head.contentLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    return head;
}

} // namespace

LoopbackRequest::LoopbackRequest(quint16 port, const QByteArray& request, int timeoutMs)
    : m_socket(new QTcpSocket(this))
{
    m_bound.setSingleShot(true);
    m_bound.setTimerType(Qt::PreciseTimer);
    connect(&m_bound, &QTimer::timeout, this, &LoopbackRequest::finish);
    connect(m_socket, &QTcpSocket::connected, this, [this, request] { m_socket->write(request); });
    connect(m_socket, &QTcpSocket::readyRead, this, &LoopbackRequest::takeBytes);
    // A refused connection, a reset, or the server closing after its answer.
    connect(m_socket, &QTcpSocket::disconnected, this, &LoopbackRequest::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        takeBytes();
        finish();
    });
    m_bound.start(timeoutMs);
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
}

QCoro::Task<LoopbackRequest::Answer> LoopbackRequest::send(quint16 port, QByteArray method,
                                                           QByteArray path, Headers headers,
                                                           QByteArray body, int timeoutMs)
{
    QByteArray request = method + ' ' + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;

    QPointer<LoopbackRequest> exchange = new LoopbackRequest(port, request, timeoutMs);
    if (!exchange->m_done)
        co_await qCoro(exchange.data(), &LoopbackRequest::finished);
    Answer answer = std::move(exchange->m_answer);
    exchange->deleteLater();
    co_return answer;
}

void LoopbackRequest::takeBytes()
{
    m_received += m_socket->readAll();
    if (complete())
        finish();
}

bool LoopbackRequest::complete() const
{
    const Head head = parseHead(m_received);
    return head.status != 0 && head.contentLength >= 0 &&
           m_received.size() - head.bodyStart >= head.contentLength;
}

void LoopbackRequest::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_bound.stop();
    m_received += m_socket->readAll();
    // Any answer with a head shows that the server is there; a body cut short (by the bound or
    // by the server) is kept as far as it came, and the caller's parser sees that it is not whole.
    const Head head = parseHead(m_received);
    if (head.status != 0) {
        m_answer.status = head.status;
        m_answer.body = m_received.mid(head.bodyStart, head.contentLength);
    }
    m_socket->abort();
    emit finished();
}

} // namespace telvane
