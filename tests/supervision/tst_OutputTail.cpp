// The output tail's lines and reasons, and the server log's own lines.
#include "supervision/Harness.h"
#include "supervision/OutputTail.h"

#include <QRegularExpression>
#include <QTest>
#include <csignal>

using namespace telvane;
using namespace telvane::test;

// Feeds raw byte chunks to an OutputTail, as a child's pipe would deliver them, and compares the
// lines and the failure reason it gives back. The table tests share a pattern: a data method lists
// chunks with the expected result, and its partner appends them in order to a fresh tail. Two
// further tests go through a Harness, one with a real child process and one with a log file of a
// set size, to check that lines reach the log whole and in order. The metatype lets lists of
// chunks be used as test columns.
Q_DECLARE_METATYPE(QList<QByteArray>)

class TestOutputTail : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QStringList>("lines");
        // Besides the newline and carriage return forms, the row has vertical tab, form feed,
        // U+0085 (c2 85), U+2028 (e2 80 a8) and U+2029 (e2 80 a9). The literal is split after 0b
        // and 0c because the e and f that follow are hex digits and would be read as part of the
        // escape.
        QTest::newRow("breaks, empty pieces dropped")
            << QList<QByteArray>{"a\n\nb\r\nc\rd\x0b"
                                 "e\x0c"
                                 "f\xc2\x85g\xe2\x80\xa8h\xe2\x80\xa9"}
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
        // A line counts once its break has come: "sec" waits for "ond" and gives "second", while
        // "thi" has no break yet and stays out.
        QTest::newRow("a line cut across reads")
            << QList<QByteArray>{"first\nsec", "ond\nthi"} << QStringList{"first", "second"};
        QTest::newRow("a character cut across reads")
            << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QString::fromUtf8("café")};
        // The first read ends with two of the three bytes of U+2028, so they have to be held back
        // until a8 arrives.
        QTest::newRow("a separator cut across reads")
            << QList<QByteArray>{"one\xe2\x80", "\xa8two\n"} << QStringList{"one", "two"};
        // The middle read is nothing but the second byte of U+0085. It must still end "foo", or
        // the result would be one line "foobar".
        QTest::newRow("a separator cut, then a read without a break")
            << QList<QByteArray>{"x\nfoo\xc2", "\x85", "bar\n"} << QStringList{"x", "foo", "bar"};
        // The byte ff cannot occur in UTF-8. It costs the line it stands in, not the lines around
        // it.
        QTest::newRow("an invalid line is dropped")
            << QList<QByteArray>{"good\nbad \xff\nalso good\n"} << QStringList{"good", "also good"};
        QTest::newRow("an empty read") << QList<QByteArray>{"", "x\n", ""} << QStringList{"x"};
    }
    void lines()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QStringList, lines);
        OutputTail tail;
        for (const QByteArray& read : reads)
            tail.append(read);
        QCOMPARE(tail.lines(), lines);
    }

    void theEndOfOutputTakesInTheLastLine()
    {
        OutputTail tail;
        // The read stops inside U+2029, which the a9 of the next read completes. "three" has no
        // break at all, so it becomes a line through finish().
        tail.append("one\ntwo\xe2\x80");
        tail.append("\xa9three");
        tail.finish();
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(tail.lines(), (QStringList{"one", "two", "three"}));
    }

    void holdsTheLastFortyLines()
    {
        OutputTail tail;
        QByteArray many;
        for (int i = 0; i < 100; ++i)
            many += "line " + QByteArray::number(i) + "\n";
        tail.append(many);
        QCOMPARE(tail.lines().size(), 40);
        QCOMPARE(tail.lines().first(), QStringLiteral("line 60"));
        QCOMPARE(tail.lines().last(), QStringLiteral("line 99"));
        tail.append("one more\n");
        QCOMPARE(tail.lines().size(), 40);
        QCOMPARE(tail.lines().first(), QStringLiteral("line 61"));
    }

    void reason_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QList<QByteArray>{} << QString();
        QTest::newRow("port")
            << QList<QByteArray>{"Error: listen EADDRINUSE: address already in use :::3000\n"}
            << "port 3000 is used by another app";
        QTest::newRow("port cut across reads")
            << QList<QByteArray>{"Error: listen EADDRINUSE: address already in use :::30", "00\n"}
            << "port 3000 is used by another app";
        // A port in use outranks the order of the lines: the TypeError is newer, yet the reason
        // names port 3001.
        QTest::newRow("port before a later error")
            << QList<QByteArray>{"EADDRINUSE at :3001\n", "TypeError: x\n"}
            << "port 3001 is used by another app";
        QTest::newRow("newest error, trimmed")
            << QList<QByteArray>{"an error\n\t  TypeError: y  \nok\n"} << "TypeError: y";
        // The newest line may still be waiting for its break when the reason is asked for.
        QTest::newRow("an error without a final break")
            << QList<QByteArray>{"starting\nError: config file is broken"}
            << "Error: config file is broken";
        QTest::newRow("a port without a final break")
            << QList<QByteArray>{"TypeError: y\n", "listen EADDRINUSE :3002"}
            << "port 3002 is used by another app";
        // The match is case-sensitive, so a line with ERROR alone gives no reason.
        QTest::newRow("capitals do not count")
            << QList<QByteArray>{"ERROR everywhere\n"} << QString();
        // The leading blanks are trimmed before the cut: "error " is 6 characters, which leaves
        // room for 154 of the 300 x's.
        QTest::newRow("160 characters")
            << QList<QByteArray>{"  error " + QByteArray(300, 'x') + "\n"}
            << QString("error " + QString(154, u'x'));
    }
    void reason()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QString, reason);
        OutputTail tail;
        for (const QByteArray& read : reads)
            tail.append(read);
        QCOMPARE(tail.reason().value_or(QString()), reason);
        // value_or() above makes a missing reason and an empty one look alike. This tells them
        // apart: with nothing to report there must be no value, not an empty string.
        QCOMPARE(tail.reason().has_value(), !reason.isEmpty());
    }

    void everyLineBeforeTheExitIsTakenInFirst()
    {
        // A server that prints line by line and then a block, leaves a grandchild holding its
        // output open, and exits: its exit is handled without waiting for the grandchild, and
        // after all its lines, though the last of them were still in the pipe when it ended.
        ServerTimings timings = Harness::fastTimings();
        // A minute between restarts keeps a second launch out of the log and the tail while the
        // test looks at them.
        timings.restartDelayStepMs = 60000;
        Harness world(timings);
        QFile preload(world.scratch.filePath(QStringLiteral("preload.js")));
        QVERIFY(preload.open(QIODevice::WriteOnly));
        // The grandchild inherits stdout and stderr, so the pipes do not reach their end when the
        // server exits. detached and unref() let the server exit without it.
        preload.write(
            "const child = require('child_process').spawn('sleep', ['30'],\n"
            "    { stdio: 'inherit', detached: true });\n"
            "require('fs').writeFileSync(process.env.FIXTURE_GRANDCHILD, String(child.pid));\n"
            "child.unref();\n"
            "for (let i = 0; i < 5000; i++) process.stdout.write(`line ${i}\\n`);\n"
            "let block = '';\n"
            "for (let i = 5000; i < 15000; i++) block += `line ${i}\\n`;\n"
            "process.stdout.write(block);\n"
            "process.stderr.write('TypeError: last words');\n");
        preload.close();
        const QString grandchild = world.scratch.filePath(QStringLiteral("grandchild"));
        FixtureMode fixture({{"FIXTURE_MODE", "exit"},
                             {"FIXTURE_EXIT_CODE", "1"},
                             {"FIXTURE_PRELOAD", preload.fileName().toUtf8()},
                             {"FIXTURE_GRANDCHILD", grandchild.toUtf8()}});
        world.manager->start(true);
        // The grandchild sleeps for 30 s, so an exit handled only at the end of the output would
        // miss this 5 s bound.
        const bool handled = world.waitForStatus(ServerManager::Status::Kind::failed, 5000);
        // The grandchild is killed before the result is checked, because a failing QVERIFY returns
        // at once and would leave it running.
        QFile pidFile(grandchild);
        if (pidFile.open(QIODevice::ReadOnly))
            ::kill(pidFile.readAll().toInt(), SIGKILL);
        QVERIFY(handled);

        QByteArray expected;
        for (int i = 0; i < 15000; ++i)
            expected += "line " + QByteArray::number(i) + "\n";
        // The last words come without a break, and the exit line's opening bracket follows them
        // directly. That shows that the exit was logged after all the output and that nothing was
        // added in between.
        expected += "TypeError: last words[";
        const QByteArray log = world.logText();
        const qsizetype at = log.indexOf(expected);
        QVERIFY(at > 0);
        QVERIFY(log.mid(at + expected.size()).contains("] ── server exited with code 1\n"));
        const QStringList lines = world.manager->outputTail().lines();
        QCOMPARE(lines.size(), 40);
        // The unfinished last words take one of the 40 places, which leaves 39 for numbered lines:
        // 14961 to 14999.
        QCOMPARE(lines.first(), QStringLiteral("line 14961"));
        QCOMPARE(lines.last(), QStringLiteral("TypeError: last words"));
    }

    void logLinesAndTheSizeRule_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("6,000,000 bytes") << qint64(6'000'000) << false;
        QTest::newRow("4,000,000 bytes") << qint64(4'000'000) << true;
        // Exactly 5,000,000 bytes is still kept, so a comparison that includes the bound would
        // break this row.
        QTest::newRow("5,000,000 bytes") << qint64(5'000'000) << true;
    }
    void logLinesAndTheSizeRule()
    {
        QFETCH(qint64, size);
        QFETCH(bool, kept);
        Harness world;
        QDir().mkpath(QFileInfo(world.settings->logFile()).absolutePath());
        {
            // The inner block closes the file, and so flushes it, before the manager opens the
            // same path.
            QFile old(world.settings->logFile());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(size, 'o'));
        }
        // Nothing is open yet, so this line must be dropped, not held back and written after
        // openLog().
        world.manager->log(QStringLiteral("before any launch"));
        world.manager->openLog();
        world.manager->log(QStringLiteral("── video folder is back: rescanning"));
        const QByteArray text = world.logText();
        QCOMPARE(text.startsWith(QByteArray(size, 'o')), kept);
        QVERIFY(!text.contains("before any launch"));
        // With the old content kept, the manager's own line starts right after it; otherwise the
        // file holds nothing else.
        const QByteArray own = text.mid(kept ? size : 0);
        static const QRegularExpression line(
            QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] ── video folder is "
                           "back: rescanning\\n$"));
        QVERIFY2(line.match(QString::fromUtf8(own)).hasMatch(), own.constData());
        // Skips the opening bracket and takes the 20 characters of the time, from the year to the
        // Z. The Z makes it UTC, as the clock it is compared with.
        const QDateTime stamp =
            QDateTime::fromString(QString::fromUtf8(own.mid(1, 20)), Qt::ISODate);
        QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTimeUtc())) < 5);
        // Opened once per run: the size is not looked at again.
        world.manager->openLog();
        QVERIFY(world.logText().startsWith(text));
    }
};

QTEST_GUILESS_MAIN(TestOutputTail)
#include "tst_OutputTail.moc"
