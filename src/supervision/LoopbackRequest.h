#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <qcorotask.h>

class QTcpSocket;

namespace telvane {

// One HTTP/1.1 exchange with the media server on this machine, over a connection of its own
// that the answer closes. The supervisor asks its server every 15 s for as long as the station
// runs: a QNetworkAccessManager would do each check through its own thread, proxy lookup and
// cache, and keep that thread and its memory for the life of the process. This is one short
// connection, a few reads on the main thread and nothing left behind.
class LoopbackRequest : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        // The HTTP status; 0 when no answer came (refused, closed early, or not within the
        // bound).
        int status = 0;
        QByteArray body;
    };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Sends `method` `path` to 127.0.0.1:`port`; the whole exchange is given up after
    // `timeoutMs`.
    static QCoro::Task<Answer> send(quint16 port, QByteArray method, QByteArray path,
                                    Headers headers, QByteArray body, int timeoutMs);

signals:
    void finished();

private:
    LoopbackRequest(quint16 port, const QByteArray& request, int timeoutMs);
    void takeBytes();
    // The answer is complete once its head and as many bytes as it announced are in.
    bool complete() const;
    void finish();

    QTcpSocket* m_socket;
    QTimer m_bound;
    QByteArray m_received;
    Answer m_answer;
    bool m_done = false;
};

} // namespace telvane
