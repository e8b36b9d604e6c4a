#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <qcorotask.h>

class QSocketNotifier;

namespace telvane {

// One HTTP/1.1 exchange with the media server on this machine, over a connection of its own
// that the answer closes. The supervisor asks its server every 15 s for as long as the station
// runs: a QNetworkAccessManager would do each check through its own thread, proxy lookup and
// cache, and keep that thread and its memory for the life of the process. This is one short
// connection, a few reads on the main thread and nothing left behind. A plain socket rather
// than QTcpSocket: the service and the command line then need no QtNetwork at all, and a
// `status` does not load its dozen libraries to ask one question.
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
    LoopbackRequest(quint16 port, QByteArray request, int timeoutMs);
    ~LoopbackRequest() override;
    void connectTo(quint16 port);
    // Sends what is left of the request once the connection is made.
    void writable();
    void takeBytes();
    // The answer is complete once its head and as many bytes as it announced are in.
    bool complete() const;
    void finish();

    int m_socket = -1;
    bool m_connected = false;
    QSocketNotifier* m_writer = nullptr;
    QSocketNotifier* m_reader = nullptr;
    QByteArray m_request;
    QTimer m_bound;
    QByteArray m_received;
    Answer m_answer;
    bool m_done = false;
};

} // namespace telvane
