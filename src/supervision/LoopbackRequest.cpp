#include "supervision/LoopbackRequest.h"

#include <QPointer>
#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <qcorosignal.h>
#include <sys/socket.h>
#include <unistd.h>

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

LoopbackRequest::LoopbackRequest(quint16 port, QByteArray request, int timeoutMs)
    : m_request(std::move(request))
{
    m_bound.setSingleShot(true);
    m_bound.setTimerType(Qt::PreciseTimer);
    connect(&m_bound, &QTimer::timeout, this, &LoopbackRequest::finish);
    m_bound.start(timeoutMs);
    connectTo(port);
}

LoopbackRequest::~LoopbackRequest()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

void LoopbackRequest::connectTo(quint16 port)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        finish();
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On loopback a connection is usually made at once; otherwise it is writable when made.
    if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        finish();
        return;
    }
    m_writer = new QSocketNotifier(m_socket, QSocketNotifier::Write, this);
    connect(m_writer, &QSocketNotifier::activated, this, &LoopbackRequest::writable);
    m_reader = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    m_reader->setEnabled(false);
    connect(m_reader, &QSocketNotifier::activated, this, &LoopbackRequest::takeBytes);
}

void LoopbackRequest::writable()
{
    if (!m_connected) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            // Refused: nothing listens on the port.
            finish();
            return;
        }
        m_connected = true;
    }
    while (!m_request.isEmpty()) {
        const ssize_t sent =
            ::send(m_socket, m_request.constData(), size_t(m_request.size()), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (sent <= 0) {
            finish();
            return;
        }
        m_request.remove(0, sent);
    }
    m_writer->setEnabled(false);
    m_reader->setEnabled(true);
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
    char buffer[16384];
    for (;;) {
        const ssize_t received = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (received <= 0) {
            // The server closed after its answer, or reset the connection.
            finish();
            return;
        }
        m_received.append(buffer, received);
    }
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
    if (m_writer)
        m_writer->setEnabled(false);
    if (m_reader)
        m_reader->setEnabled(false);
    // Any answer with a head shows that the server is there; a body cut short (by the bound or
    // by the server) is kept as far as it came, and the caller's parser sees that it is not whole.
    const Head head = parseHead(m_received);
    if (head.status != 0) {
        m_answer.status = head.status;
        m_answer.body = m_received.mid(head.bodyStart, head.contentLength);
    }
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    emit finished();
}

} // namespace telvane
