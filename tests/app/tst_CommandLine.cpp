/*
 * Runs the built telvane-server once per case and checks its exit status, standard output and
 * standard error. The table of argument lists and the help test both go through run(), which
 * starts the process with a display-less environment and hands back a Result. Each launch is
 * independent, so the cases share no state and need no order.
 */
#include <QProcess>
#include <QTest>

// The executable's options, run where there is no display: an answer that needed one would make
// the process abort instead.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("error");

        const QString version = QStringLiteral("Telvane Server " TELVANE_VERSION "\n");
        QTest::newRow("version") << QStringList{"--version"} << 0 << version << QString();
        // Putting --autostart first must not change the answer to --version.
        QTest::newRow("version as the login item")
            << QStringList{"--autostart", "--version"} << 0 << version << QString();
        QTest::newRow("unknown option") << QStringList{"--port=3000"} << 2 << QString()
                                        << "telvane-server: unknown option '--port=3000'; see "
                                           "telvane-server --help\n";
        // The unknown option wins although --help comes first: status 2, and nothing on standard
        // output.
        QTest::newRow("unknown option beside --help")
            << QStringList{"--help", "-v"} << 2 << QString()
            << "telvane-server: unknown option '-v'; see telvane-server --help\n";
        QTest::newRow("a file") << QStringList{"--autostart", "movie.mkv"} << 2 << QString()
                                << "telvane-server: unexpected argument 'movie.mkv'; see "
                                   "telvane-server --help\n";
    }

    void answersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, error);
        const auto result = run(arguments);
        QCOMPARE(result.status, status);
        QCOMPARE(result.out, out);
        QCOMPARE(result.error, error);
    }

    void helpListsEveryOption()
    {
        const auto result = run({QStringLiteral("--help")});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.error, QString());
        QVERIFY2(result.out.startsWith(QStringLiteral("Usage: telvane-server")),
                 qPrintable(result.out));
        // The newline and two spaces searched for before each name tie it to the start of a line,
        // so the "restart" entry can't pass for "start".
        for (const char* option :
             {"--autostart", "--service", "--version", "--help", "status", "start", "stop",
              "restart", "log [-f]", "set-folder PATH", "set KEY VALUE"})
            // Followed by its text on the same line, or on the next ones for a long one.
            QVERIFY2(
                result.out.contains(QStringLiteral("\n  %1  ").arg(QLatin1String(option))) ||
                    result.out.contains(QStringLiteral("\n  %1\n ").arg(QLatin1String(option))),
                option);
    }

private:
    struct Result
    {
        // Stays -1 after a timeout, a failed start or a crash, which matches none of the statuses
        // expected here.
        int status = -1;
        QString out;
        QString error;
    };

    static Result run(const QStringList& arguments)
    {
        QProcess process;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Overrides an inherited platform such as offscreen, with which a GUI start would succeed
        // without a display and go unnoticed.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TELVANE_BUILD_BINDIR "/telvane-server"), arguments);
        // Also false when the program couldn't be started. After a kill, the second wait lets the
        // process end before QProcess is destroyed.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        Result result;
        // exitCode() means nothing after a crash, so an abort keeps -1.
        if (process.exitStatus() == QProcess::NormalExit)
            result.status = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.error = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
};

// Creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_CommandLine.moc"
