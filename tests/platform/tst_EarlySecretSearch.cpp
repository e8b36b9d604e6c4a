// The start's secret search begins before the application object exists and runs beside its
// making, against the real keyring daemon. Whatever its thread does then must not make it Qt's
// main thread.
#include "platform/LibsecretStore.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

using namespace telvane;

namespace {

std::atomic<int> g_wrongThreadWarnings = 0;
QtMessageHandler g_previousHandler = nullptr;

void noteWrongThread(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("was not created in the main() thread")))
        ++g_wrongThreadWarnings;
    g_previousHandler(type, context, message);
}

std::unique_ptr<LibsecretStore> g_store;

// The keyring daemon's process, asked of the bus without Qt: any QObject made on this thread
// before the application object would hide the fault.
pid_t secretServicePid()
{
    FILE* reply = popen("dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                        "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "
                        "string:org.freedesktop.secrets",
                        "r");
    if (!reply)
        return 0;
    char line[256];
    unsigned pid = 0;
    while (fgets(line, sizeof line, reply))
        if (sscanf(line, " uint32 %u", &pid) == 1)
            break;
    pclose(reply);
    return pid_t(pid);
}

} // namespace

class TestEarlySecretSearch : public QObject
{
    Q_OBJECT

private slots:
    void theApplicationObjectIsMadeOnTheMainThread()
    {
        QCOMPARE(g_wrongThreadWarnings.load(), 0);
        QVERIFY(QCoreApplication::instance()->thread() == QThread::currentThread());
    }

    void theEarlySearchIsTakenByTheFirstLoad()
    {
        QHash<QString, QString> values;
        QVERIFY(g_store->lookupAll({QStringLiteral("tl_earlyAccount")}, &values));
        QCOMPARE(values.value(QStringLiteral("tl_earlyAccount")), QStringLiteral("early"));
    }
};

int main(int argc, char* argv[])
{
    g_previousHandler = qInstallMessageHandler(noteWrongThread);
    {
        // An item to find, stored before the search as a previous run would have.
        LibsecretStore writer;
        if (!writer.save(QStringLiteral("tl_earlyAccount"), QStringLiteral("early")))
            return 1;
    }
    // A keyring slow to answer at login holds the search's thread while the application object
    // is made.
    const pid_t keyring = secretServicePid();
    if (keyring <= 0 || kill(keyring, SIGSTOP) != 0)
        return 1;
    g_store = std::make_unique<LibsecretStore>();
    g_store->startSearch();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication application(argc, argv);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(keyring, SIGCONT);
    TestEarlySecretSearch test;
    const int failures = QTest::qExec(&test, argc, argv);
    g_store.reset();
    return failures;
}

#include "tst_EarlySecretSearch.moc"
