#include "e2e/VideoLibrary.h"
#include "station/StationProcess.h"
#include "support/SecretTool.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>

using namespace telvane::test;

namespace {

QString secretsFile()
{
    return QDir::homePath() + QStringLiteral("/.config/Telvane/secrets");
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Where the service's secrets come from without a desktop keyring: the file of secrets, refused
// while others can read it, filled from standard input by `set`, and moved to and from the real
// keyring daemon of the private session bus; the real bundled server tells what it was given.
class TestServiceSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        if (!qEnvironmentVariableIsSet("TELVANE_TEST_NETNS"))
            QSKIP("needs a network namespace of its own for the server's port (run-netns, root)");
        m_library = std::make_unique<VideoLibrary>(QDir::homePath() + QStringLiteral("/Videos"));
        QVERIFY(m_library->ok());
        m_preferences = storeStationPreferences(m_library->root(), 3000);
    }

    void cleanupTestCase()
    {
        if (m_service && m_service->state() != QProcess::NotRunning) {
            m_service->kill();
            m_service->waitForFinished();
        }
    }

    // Others could read the file: the service says so, and no server is started open.
    void aFileOthersCanReadIsRefused()
    {
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/.config/Telvane")));
        // The viewer password, as this station writes it.
        QVERIFY(writeSecrets("dGxfdmlld2VyUGFzc3dvcmQ= Zmlyc3QgcHc=\n", 0644));
        startService();
        QVERIFY2(waitUntil([this] { return m_serviceError.contains("chmod 600"); }, 20000),
                 m_serviceError.constData());
        QVERIFY(m_serviceError.contains(
            "<3>The secrets are not read: " + QFile::encodeName(secretsFile()) +
            " can be read by other users (mode 0644)"));
        QTest::qWait(3000);
        QCOMPARE(serverPid(), 0);
        const CommandResult status = command({QStringLiteral("status")});
        QCOMPARE(status.status, 3);
        QVERIFY2(status.out.contains(QStringLiteral("\nSecrets: not read: %1 can be read by other "
                                                    "users")
                                         .arg(secretsFile())),
                 qPrintable(status.out));
        QCOMPARE(modeOf(secretsFile()), mode_t(0644));
    }

    // Made the user's alone, the file is read and the server is given its password.
    void theFileAt0600IsUsed()
    {
        QVERIFY(::chmod(QFile::encodeName(secretsFile()).constData(), 0600) == 0);
        const CommandResult started = command({QStringLiteral("start")});
        QVERIFY2(started.status == 0, qPrintable(started.error + m_serviceError));
        QCOMPARE(serverEnvironment("VIEWER_PASSWORD"), QByteArray("first pw"));
        const CommandResult status = command({QStringLiteral("status")});
        QVERIFY2(status.out.contains(QStringLiteral("\nSecrets: %1\n").arg(secretsFile())),
                 qPrintable(status.out));
    }

    // A secret never comes from the arguments; from standard input it is saved and served.
    void setReadsTheSecretFromStandardInput()
    {
        const QByteArray before = fileText(secretsFile());
        const CommandResult inline_ = command(
            {QStringLiteral("set"), QStringLiteral("viewer-password"), QStringLiteral("x")});
        QCOMPARE(inline_.status, 2);
        QVERIFY2(inline_.error.contains(QStringLiteral("standard input")),
                 qPrintable(inline_.error));
        QCOMPARE(fileText(secretsFile()), before);

        const qint64 running = serverPid();
        const CommandResult set =
            command({QStringLiteral("set"), QStringLiteral("viewer-password")}, "second pw\n");
        QVERIFY2(set.status == 0, qPrintable(set.error));
        QVERIFY2(set.out.startsWith(QStringLiteral("The viewer password is saved in %1\nThe server "
                                                   "is running again at http://")
                                        .arg(secretsFile())),
                 qPrintable(set.out));
        QVERIFY(serverPid() != running);
        QCOMPARE(serverEnvironment("VIEWER_PASSWORD"), QByteArray("second pw"));
        QCOMPARE(modeOf(secretsFile()), mode_t(0600));
    }

    // To the keyring and back again: each time the file or the keyring is left without them,
    // and the restarted server has the same password.
    void moveSecretsBothWays()
    {
        const CommandResult toKeyring =
            command({QStringLiteral("move-secrets"), QStringLiteral("to-keyring")});
        QVERIFY2(toKeyring.status == 0, qPrintable(toKeyring.error));
        QVERIFY(!QFile::exists(secretsFile()));
        QCOMPARE(secretToolLookup(QStringLiteral("tl_viewerPassword")), QByteArray("second pw"));
        // The server's sign-in secret travels with the others.
        QVERIFY(!secretToolLookup(QStringLiteral("tl_nextAuthSecret")).isEmpty());
        QVERIFY(command({QStringLiteral("status")})
                    .out.contains(QStringLiteral("\nSecrets: the desktop keyring\n")));
        QCOMPARE(command({QStringLiteral("restart")}).status, 0);
        QCOMPARE(serverEnvironment("VIEWER_PASSWORD"), QByteArray("second pw"));

        const CommandResult toFile =
            command({QStringLiteral("move-secrets"), QStringLiteral("to-file")});
        QVERIFY2(toFile.status == 0, qPrintable(toFile.error));
        QCOMPARE(modeOf(secretsFile()), mode_t(0600));
        QCOMPARE(secretToolLookup(QStringLiteral("tl_viewerPassword")), QByteArray());
        QVERIFY(command({QStringLiteral("status")})
                    .out.contains(QStringLiteral("\nSecrets: %1\n").arg(secretsFile())));
        QCOMPARE(command({QStringLiteral("restart")}).status, 0);
        QCOMPARE(serverEnvironment("VIEWER_PASSWORD"), QByteArray("second pw"));

        QCOMPARE(command({QStringLiteral("move-secrets"), QStringLiteral("sideways")}).status, 2);
    }

    // Neither the preference file nor the log nor the journal ever holds a secret.
    void noSecretIsWrittenElsewhere()
    {
        const QByteArray log =
            fileText(QDir::homePath() + QStringLiteral("/.local/state/Telvane Server/server.log"));
        QVERIFY(!log.isEmpty());
        for (const QByteArray& text : {fileText(m_preferences), log, m_serviceError}) {
            QVERIFY(!text.contains("first pw"));
            QVERIFY(!text.contains("second pw"));
        }
    }

private:
    static bool writeSecrets(const QByteArray& text, mode_t mode)
    {
        QFile file(secretsFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        file.close();
        return ::chmod(QFile::encodeName(secretsFile()).constData(), mode) == 0;
    }

    void startService()
    {
        m_service = startJournaledService(&m_serviceError);
        QVERIFY(m_service->waitForStarted());
    }

    // The service's node child, or 0 when it has none.
    qint64 serverPid() const { return serverChild(m_service->processId()); }

    // One variable of the running node child's environment, as the kernel keeps it.
    QByteArray serverEnvironment(const QByteArray& name) const
    {
        const QByteArray environ = fileText(QStringLiteral("/proc/%1/environ").arg(serverPid()));
        for (const QByteArray& entry : environ.split('\0'))
            if (entry.startsWith(name + '='))
                return entry.mid(name.size() + 1);
        return "(unset)";
    }

    std::unique_ptr<VideoLibrary> m_library;
    std::unique_ptr<QProcess> m_service;
    QByteArray m_serviceError;
    QString m_preferences;
};

QTEST_GUILESS_MAIN(TestServiceSecrets)
#include "tst_ServiceSecrets.moc"
