// The keyring asked through telvane-keyring, against the real keyring daemon of the test's
// private session bus, and against programs that hang or are missing.
#include "platform/KeyringProgramStore.h"
#include "support/SecretTool.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

const QString kProgram = QStringLiteral(TELVANE_BUILD_MODULEDIR "/telvane-keyring");

} // namespace

class TestKeyringProgramStore : public QObject
{
    Q_OBJECT

private slots:
    void everyCallReachesTheKeyring()
    {
        KeyringProgramStore store(kProgram);
        const QString token = QStringLiteral("tok-é\n two lines");
        QVERIFY(store.save(QStringLiteral("tl_aiToken"), token));
        QVERIFY(store.save(QStringLiteral("tl_viewerPassword"), QStringLiteral("pw")));
        // The same items as every other client of the store finds.
        QCOMPARE(QString::fromUtf8(secretToolLookup(QStringLiteral("tl_aiToken"))), token);

        QCOMPARE(store.load(QStringLiteral("tl_aiToken")), token);
        QString value;
        QCOMPARE(store.lookup(QStringLiteral("tl_tmdbKey"), &value), SecretStore::Lookup::missing);

        const QStringList accounts{QStringLiteral("tl_aiToken"), QStringLiteral("tl_tmdbKey"),
                                   QStringLiteral("tl_viewerPassword")};
        QHash<QString, QString> values;
        QVERIFY(store.lookupAll(accounts, &values));
        const QHash<QString, QString> expected{
            {QStringLiteral("tl_aiToken"), token},
            {QStringLiteral("tl_viewerPassword"), QStringLiteral("pw")}};
        QCOMPARE(values, expected);

        QObject context;
        std::optional<QHash<QString, QString>> later;
        bool answered = false;
        store.lookupAllLater(accounts, &context, [&](auto found) {
            later = std::move(found);
            answered = true;
        });
        QVERIFY(!answered);
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QCOMPARE(later, std::optional(expected));

        QVERIFY(store.remove(QStringLiteral("tl_aiToken")));
        QCOMPARE(store.lookup(QStringLiteral("tl_aiToken"), &value), SecretStore::Lookup::missing);
        QVERIFY(secretToolLookup(QStringLiteral("tl_aiToken")).isEmpty());
    }

    void aProgramThatHangsIsGivenUpAndTheNextCallWaitsLess()
    {
        // It notes its arguments, then never answers.
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("keyring"));
        const QString noted = dir.filePath(QStringLiteral("arguments"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexec sleep 60\n").arg(noted).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        KeyringProgramStore store(program, 400, 100);
        QElapsedTimer clock;
        clock.start();
        QString error;
        QVERIFY(!store.save(QStringLiteral("tl_viewerPassword"), QStringLiteral("s3cret"), &error));
        QVERIFY(!error.isEmpty());
        // The program's bound is the keyring's plus the time to start it.
        const qint64 first = clock.elapsed();
        QVERIFY2(first >= 3400 && first < 6000, qPrintable(QString::number(first)));
        clock.restart();
        QString value;
        QCOMPARE(store.lookup(QStringLiteral("tl_viewerPassword"), &value),
                 SecretStore::Lookup::unanswered);
        QVERIFY2(clock.elapsed() < first, qPrintable(QString::number(clock.elapsed())));

        QObject context;
        bool answered = false;
        std::optional<QHash<QString, QString>> later = QHash<QString, QString>();
        store.lookupAllLater({QStringLiteral("tl_viewerPassword")}, &context, [&](auto found) {
            later = std::move(found);
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 8000);
        QCOMPARE(later, std::nullopt);

        // The secret went over the pipe, never into the arguments.
        QFile arguments(noted);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        const QByteArray seen = arguments.readAll();
        QVERIFY(seen.contains("save tl_viewerPassword"));
        QVERIFY(!seen.contains("s3cret"));
    }

    void aMissingProgramIsAnUnansweredStore()
    {
        KeyringProgramStore store(QStringLiteral("/nonexistent/telvane-keyring"));
        QHash<QString, QString> values;
        QVERIFY(!store.lookupAll({QStringLiteral("tl_aiToken")}, &values));
        QVERIFY(!store.remove(QStringLiteral("tl_aiToken")));
        QObject context;
        bool answered = false;
        store.lookupAllLater({QStringLiteral("tl_aiToken")}, &context,
                             [&](auto found) { answered = !found.has_value(); });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
    }
};

QTEST_GUILESS_MAIN(TestKeyringProgramStore)
#include "tst_KeyringProgramStore.moc"
