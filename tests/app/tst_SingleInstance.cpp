// One running application per user: of launches at the same moment exactly one becomes the
// primary, and what a crashed launch leaves behind holds nobody up.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <barrier>
#include <thread>
#include <vector>

using namespace telvane;

// Each test uses a socket in its own temporary directory, so an application the user is running is
// not disturbed.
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
        // The rounds share one socket path, so each also shows that the previous primary gave up
        // its role on ending.
        for (int round = 0; round < 5; ++round) {
            // Each thread meets the barrier twice: once so that the eight claims begin together,
            // and once so that no instance ends before the others have claimed. Without the
            // second, a primary that ended early would free the role and a late claim could win it
            // as well.
            std::barrier start(launches);
            std::atomic<int> primaries = 0;
            std::atomic<int> secondaries = 0;
            // Sized in advance: each thread writes its own slot, nothing is reallocated and no
            // lock is needed.
            std::vector<std::unique_ptr<SingleInstance>> instances(launches);
            std::vector<std::thread> threads;
            for (int i = 0; i < launches; ++i) {
                threads.emplace_back([&, i] {
                    instances[i] = std::make_unique<SingleInstance>(socket);
                    start.arrive_and_wait();
                    switch (instances[i]->claim(false)) {
                    case SingleInstance::Role::primary:
                        ++primaries;
                        break;
                    case SingleInstance::Role::secondary:
                        ++secondaries;
                        break;
                    // Not counted, yet not lost: with one failure there would be 1 primary and 6
                    // secondaries, and the comparison with 7 fails.
                    case SingleInstance::Role::failed:
                        break;
                    }
                    // The instances end in the thread that made them.
                    start.arrive_and_wait();
                    instances[i].reset();
                });
            }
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
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socket);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Binding creates the socket file and closing the descriptor does not remove it, which
        // leaves the file without a listener.
        QCOMPARE(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(stale);
        QVERIFY(QFile::exists(socket));

        QElapsedTimer clock;
        clock.start();
        SingleInstance next(socket);
        // This instance stays alive while the next one claims, so the role taken over from the
        // crash has to be really held.
        QCOMPARE(next.claim(true), SingleInstance::Role::primary);
        SingleInstance later(socket);
        QCOMPARE(later.claim(false), SingleInstance::Role::secondary);
        QVERIFY2(clock.elapsed() < 1000, "the claim waited for a lock nobody holds");
    }
};

// A plain core application is enough, so no display is needed.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
