// Which store the station takes, against the real keyring daemon of the private session bus.
#include "station/StationSecrets.h"
#include "support/KeyringDaemon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace telvane;
using namespace telvane::test;

class TestStationSecrets : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheFileWhileItIsThere()
    {
        const QString file = FileSecretStore::defaultPath();
        QFile::remove(file);
        StationSecrets secrets(QDBusConnection::sessionBus());
        QCOMPARE(secrets.kind(), StationSecrets::Kind::keyring);
        QCOMPARE(secrets.description(), QStringLiteral("the desktop keyring"));

        // Once there, the file is the store, also while the keyring is unlocked.
        QVERIFY(secrets.file().save(QStringLiteral("tl_tmdbKey"), QStringLiteral("t")));
        secrets.choose();
        QCOMPARE(secrets.kind(), StationSecrets::Kind::file);
        QString value;
        QCOMPARE(secrets.lookup(QStringLiteral("tl_tmdbKey"), &value), SecretStore::Lookup::found);
        // A refused file stays the store: it is not passed over for the keyring.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        secrets.choose();
        QCOMPARE(secrets.kind(), StationSecrets::Kind::file);
        QVERIFY(secrets.problem());
        QCOMPARE(secrets.lookup(QStringLiteral("tl_tmdbKey"), &value),
                 SecretStore::Lookup::unanswered);

        // No file: the Secret Service, even while its daemon is away, as the bus starts one.
        QVERIFY(QFile::remove(file));
        QVERIFY(KeyringDaemon::kill());
        secrets.choose();
        QCOMPARE(secrets.kind(), StationSecrets::Kind::keyring);
        QVERIFY(KeyringDaemon::startAgain());
    }

    // A session bus that has no Secret Service and cannot start one: the file, empty so far.
    void choosesTheFileOnABusWithoutASecretService()
    {
        QFile::remove(FileSecretStore::defaultPath());
        QTemporaryDir dir;
        // The standard session bus, without the folders it would start services from.
        QFile standard(QStringLiteral("/usr/share/dbus-1/session.conf"));
        QVERIFY(standard.open(QIODevice::ReadOnly));
        QByteArray text = standard.readAll();
        QVERIFY(text.contains("<standard_session_servicedirs />"));
        text.replace("<standard_session_servicedirs />", "");
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(text);
        config.close();
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config.fileName(),
                      QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(daemon.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        {
            const QDBusConnection bare =
                QDBusConnection::connectToBus(address, QStringLiteral("bare"));
            QVERIFY(bare.isConnected());
            StationSecrets secrets(bare);
            QCOMPARE(secrets.kind(), StationSecrets::Kind::file);
            QString value;
            QCOMPARE(secrets.lookup(QStringLiteral("tl_tmdbKey"), &value),
                     SecretStore::Lookup::missing);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
        daemon.kill();
        daemon.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestStationSecrets)
#include "tst_StationSecrets.moc"
