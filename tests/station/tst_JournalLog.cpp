#include "station/JournalLog.h"

#include <QTest>

using telvane::JournalLog;

// Standard error is the journal only when $JOURNAL_STREAM names that very stream: a program
// started from the service's shell inherits the variable with another standard error.
class TestJournalLog : public QObject
{
    Q_OBJECT

private slots:
    void journalStream_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("journal");
        QTest::newRow("the stream itself") << QByteArray("64769:1234") << true;
        QTest::newRow("another inode") << QByteArray("64769:1235") << false;
        QTest::newRow("another device") << QByteArray("64770:1234") << false;
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("no inode") << QByteArray("64769") << false;
        QTest::newRow("not numbers") << QByteArray("dev:ino") << false;
        QTest::newRow("three parts") << QByteArray("64769:1234:1") << false;
    }

    void journalStream()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, journal);
        QCOMPARE(JournalLog::isJournalStream(variable, 64769, 1234), journal);
    }
};

QTEST_GUILESS_MAIN(TestJournalLog)
#include "tst_JournalLog.moc"
