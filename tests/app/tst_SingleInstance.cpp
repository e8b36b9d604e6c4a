// One running application per user: of launches at the same moment exactly one becomes the
// primary, and what a crashed launch leaves behind holds nobody up.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <barrier>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace telvane;

// The tests put their socket in a QTemporaryDir of their own, so a claim can't meet a Telvane
// running on the same machine or what another test left. Where two instances meet, both live in
// this one process, so the roles are settled between objects, not between processes.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void ofLaunchesAtTheSameMomentOneIsThePrimary()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QString socket = runtime.filePath(QStringLiteral("telvane-server.socket"));
        constexpr int launches = 8;
        // The rounds share one socket path, so a round also depends on the one before: a primary
        // that did not let go of the path would leave this round with none.
        for (int round = 0; round < 5; ++round) {
            // Used twice by each thread, once before the claim and once after it; a std::barrier
            // is ready again as soon as its eight arrivals are in.
            std::barrier start(launches);
            std::atomic<int> primaries = 0;
            std::atomic<int> secondaries = 0;
            // Sized before the threads start, so each thread writes only its own slot and no
            // growth moves the others; this needs no lock.
            std::vector<std::unique_ptr<SingleInstance>> instances(launches);
            std::vector<std::thread> threads;
            for (int i = 0; i < launches; ++i) {
                // `i` is captured by value, because the loop changes it while the threads already
                // run.
                threads.emplace_back([&, i] {
                    instances[i] = std::make_unique<SingleInstance>(socket);
                    // Construction is over before this wait, so what races is the claim() calls
                    // alone.
                    start.arrive_and_wait();
                    switch (instances[i]->claim(false)) {
                    case SingleInstance::Role::primary:
                        ++primaries;
                        break;
                    case SingleInstance::Role::secondary:
                        ++secondaries;
                        break;
                    // Counted nowhere, a failed claim still shows: with one primary, the
                    // secondaries stay below 7 and the last comparison fails.
                    case SingleInstance::Role::failed:
                        break;
                    }
                    // The instances end in the thread that made them.
                    start.arrive_and_wait();
                    // The second wait keeps all eight instances alive until the last has claimed.
                    // A primary destroyed sooner could free the role for a slower thread, and the
                    // round would count two.
                    instances[i].reset();
                });
            }
            // Joined before any QCOMPARE, which returns from the method on failure: the threads
            // use this round's locals by reference, and destroying a joinable std::thread ends the
            // program.
            for (std::thread& thread : threads)
                thread.join();
            QCOMPARE(primaries.load(), 1);
            QCOMPARE(secondaries.load(), launches - 1);
        }
    }

    void whatACrashedLaunchLeftHoldsNobodyUp()
    {
        QTemporaryDir runtime;
        const QString socket = runtime.filePath(QStringLiteral("telvane-server.socket"));
        // A lock file and a socket nobody listens on, as a killed instance leaves them.
        QFile lock(socket + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("4242\ntelvane-server\n");
        lock.close();
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed because the memcpy below copies the path without its terminating null.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socket);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // bind() creates the socket file and close() doesn't remove it. With no listen() in
        // between, connections to it are refused.
        QCOMPARE(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
        QVERIFY(QFile::exists(socket));

        QElapsedTimer clock;
        clock.start();
        SingleInstance next(socket);
        QCOMPARE(next.claim(true), SingleInstance::Role::primary);
        // `next` is still alive here, so this claim shows that it really serves the path it took
        // over.
        SingleInstance later(socket);
        QCOMPARE(later.claim(false), SingleInstance::Role::secondary);
        QVERIFY2(clock.elapsed() < 1000, "the claim waited for a lock nobody holds");
    }

    // A later launch hands its desktop's activation token to the running instance; anything
    // that cannot be a token is not passed on, from a later launch or any other peer.
    void aLaterLaunchHandsOverItsActivationToken_data()
    {
        QTest::addColumn<QByteArray>("request");
        // The token the signal should carry. A refused token still reopens the window: the
        // expected value is empty, but the signal is due all the same.
        QTest::addColumn<QString>("expected");
        QTest::newRow("token") << QByteArray("reopen gnome-shell/Telvane/1234-5_TIME9\n")
                               << QStringLiteral("gnome-shell/Telvane/1234-5_TIME9");
        QTest::newRow("none") << QByteArray("reopen\n") << QString();
        QTest::newRow("blank inside") << QByteArray("reopen two words\n") << QString();
        QTest::newRow("control character") << QByteArray("reopen a\x1b[2Jb\n") << QString();
        QTest::newRow("too long") << "reopen " + QByteArray(1500, 'x') + '\n' << QString();
    }

    void aLaterLaunchHandsOverItsActivationToken()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, expected);
        QTemporaryDir runtime;
        const QString socketName = runtime.filePath(QStringLiteral("telvane-server.socket"));
        SingleInstance first(socketName);
        QCOMPARE(first.claim(false), SingleInstance::Role::primary);
        QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
        QLocalSocket peer;
        peer.connectToServer(socketName);
        QVERIFY(peer.waitForConnected(2000));
        peer.write(request);
        QVERIFY(peer.waitForBytesWritten(2000));
        // `first` lives in this thread and sees the peer only while events are handled, which
        // QTRY_COMPARE does as it waits.
        QTRY_COMPARE(reopened.size(), 1);
        QCOMPARE(reopened.first().first().toString(), expected);
    }

    void theLaterLaunchSendsItsToken()
    {
        QTemporaryDir runtime;
        const QString socketName = runtime.filePath(QStringLiteral("telvane-server.socket"));
        SingleInstance first(socketName);
        QCOMPARE(first.claim(false), SingleInstance::Role::primary);
        QSignalSpy reopened(&first, &SingleInstance::reopenRequested);
        SingleInstance later(socketName);
        // claim() alone must deliver the token; nothing else is called on `later` before the
        // signal is awaited.
        QCOMPARE(later.claim(true, QStringLiteral("token-1")), SingleInstance::Role::secondary);
        QTRY_COMPARE(reopened.size(), 1);
        QCOMPARE(reopened.first().first().toString(), QStringLiteral("token-1"));
    }

    // A peer that never ends its line is cut off rather than read without end.
    void anEndlessLineIsCutOff()
    {
        QTemporaryDir runtime;
        const QString socketName = runtime.filePath(QStringLiteral("telvane-server.socket"));
        SingleInstance first(socketName);
        QCOMPARE(first.claim(false), SingleInstance::Role::primary);
        QLocalSocket peer;
        peer.connectToServer(socketName);
        QVERIFY(peer.waitForConnected(2000));
        peer.write(QByteArray(64 * 1024, 'x'));
        peer.flush();
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
