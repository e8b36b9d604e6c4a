// The supervisor's requests to its server, against a listener on this machine that answers as
// each case says: whole, in pieces, not at all, or with the connection cut.
#include "supervision/LoopbackRequest.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <qcorotask.h>

using namespace telvane;

namespace {

// Accepts connections and answers each request with `pieces`, written one at a time a little
// apart, then closes when asked to; keeps what the request sent.
class Listener : public QObject
{
public:
    Listener(QList<QByteArray> pieces, bool closeAfter) : m_pieces(std::move(pieces))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this, closeAfter] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, closeAfter] {
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n") || m_answered)
                    return;
                m_answered = true;
                for (const QByteArray& piece : m_pieces) {
                    socket->write(piece);
                    socket->flush();
                    QTest::qWait(20);
                }
                if (closeAfter)
                    socket->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    QList<QByteArray> m_pieces;
    QByteArray m_request;
    bool m_answered = false;
};

} // namespace

class TestLoopbackRequest : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}";
        QTest::newRow("whole") << QList<QByteArray>{ok} << false << 200
                               << QByteArray("{\"ok\":true}");
        // A head and body in pieces, the blank line itself cut in two.
        QTest::newRow("in pieces") << QList<QByteArray>{ok.left(20), ok.mid(20, 18), ok.mid(38)}
                                   << false << 200 << QByteArray("{\"ok\":true}");
        // Refused without the token: still an answer, so the server is there.
        QTest::newRow("refused")
            << QList<QByteArray>{"HTTP/1.1 401 Unauthorized\r\ncontent-length: 0\r\n\r\n"} << false
            << 401 << QByteArray();
        // No length: the body runs until the server closes.
        QTest::newRow("until closed") << QList<QByteArray>{"HTTP/1.1 200 OK\r\n\r\nab", "cd"}
                                      << true << 200 << QByteArray("abcd");
        // Cut before the head was whole, or with bytes that are no HTTP: no answer.
        QTest::newRow("head cut") << QList<QByteArray>{"HTTP/1.1 200 OK\r\nContent-"} << true << 0
                                  << QByteArray();
        QTest::newRow("not http") << QList<QByteArray>{"SSH-2.0-OpenSSH\r\n\r\n"} << true << 0
                                  << QByteArray();
    }

    void answers()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(bool, closeAfter);
        Listener listener(pieces, closeAfter);
        const auto answer = QCoro::waitFor(LoopbackRequest::send(
            listener.port(), "GET", "/api/auth/verify", {{"X-Telvane-Token", "abc"}}, {}, 5000));
        QTEST(answer.status, "status");
        QTEST(answer.body, "body");
        // The request as the server reads it: its line, its host, the token, and a close.
        const QByteArray request = listener.request();
        QVERIFY2(request.startsWith("GET /api/auth/verify HTTP/1.1\r\n"), request.constData());
        QVERIFY(request.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(listener.port()) +
                                 "\r\n"));
        QVERIFY(request.contains("\r\nX-Telvane-Token: abc\r\n"));
        QVERIFY(request.contains("\r\nConnection: close\r\n"));
    }

    void aPostCarriesItsBody()
    {
        Listener listener({"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"}, false);
        const auto answer = QCoro::waitFor(
            LoopbackRequest::send(listener.port(), "POST", "/api/library/scan",
                                  {{"Content-Type", "application/json"}}, "{}", 5000));
        QCOMPARE(answer.status, 202);
        QVERIFY(listener.request().endsWith("\r\nContent-Length: 2\r\n\r\n{}"));
    }

    void silenceAndAClosedPortAreNoAnswer()
    {
        // A server that takes the connection and never answers is given up at the bound.
        Listener silent({}, false);
        QElapsedTimer clock;
        clock.start();
        auto answer = QCoro::waitFor(LoopbackRequest::send(silent.port(), "GET", "/", {}, {}, 300));
        QCOMPARE(answer.status, 0);
        QVERIFY2(clock.elapsed() >= 290 && clock.elapsed() < 2000,
                 qPrintable(QString::number(clock.elapsed())));

        // Nothing listens: refused at once, long before the bound.
        quint16 port;
        {
            QTcpServer gone;
            gone.listen(QHostAddress::LocalHost);
            port = gone.serverPort();
        }
        clock.restart();
        answer = QCoro::waitFor(LoopbackRequest::send(port, "GET", "/", {}, {}, 5000));
        QCOMPARE(answer.status, 0);
        QVERIFY(clock.elapsed() < 2000);
    }
};

QTEST_GUILESS_MAIN(TestLoopbackRequest)
#include "tst_LoopbackRequest.moc"
