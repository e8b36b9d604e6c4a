/*
 * Drives a WebServerForm the way its page would and checks what comes out: the phase, the saved
 * record, the server's launches and the final report. Each test builds a harness, then a navigator
 * and a form on the harness's settings and manager, so the form is destroyed before the objects it
 * was given. A run goes from setFtp() through connect(), which saves the record and gets the
 * server going with it, to Phase::results, where report() and content() are compared. Most tests
 * talk to a fixture that logs its launches and requests; the last one uses the bundled server and
 * two loopback greeters.
 */
#include "screens/BundledServer.h"
#include "screens/LoopbackGreeter.h"
#include "screens/WebServerForm.h"
#include "settings/Keychain.h"
#include "shell/MainWindowNavigator.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Phase = WebServerForm::Phase;
using Kind = ServerManager::Status::Kind;

namespace {

// Shortens only the pause and the interval; the number of attempts keeps its default. With 80
// attempts, even a run that never gets an answer ends after about 100 + 80 * 50 = 4100 ms, well
// inside the 15 seconds waitForResults() allows.
ConnectWebTimings fastTimings()
{
    ConnectWebTimings timings;
    timings.settleMs = 100;
    timings.attemptIntervalMs = 50;
    return timings;
}

// A complete record with stray spaces and line breaks around host, user and password, as pasted
// text often has. Tests that compare the saved record rely on this padding to show that it was
// trimmed.
FtpSettings typed(int ftpPort = 21, const QString& host = " ftp.example.com\n")
{
    FtpSettings ftp;
    ftp.host = host;
    ftp.port = ftpPort;
    ftp.user = "tv ";
    ftp.password = " secret\r\n";
    ftp.indexPath = "/media/media-index.json";
    ftp.publicURL = "https://example.com/media/";
    return ftp;
}

// Returns false on timeout instead of failing by itself, so callers wrap it in QVERIFY, which then
// ends the test slot and not just this helper.
bool waitForResults(const WebServerForm& form, int timeoutMs = 15000)
{
    return waitUntil([&] { return form.phase() == Phase::results; }, timeoutMs);
}

} // namespace

class TestWebServerForm : public QObject
{
    Q_OBJECT

private slots:
    // The record is saved before the test: trimmed, its port corrected, the password in the
    // secret store; "Edit Settings" then shows what was saved, not what was typed.
    void connectWhileStoppedSavesStartsAndShowsTheReport()
    {
        Harness harness(Harness::fastTimings(), true);
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        WebServerForm form(*harness.settings, *harness.manager, navigator, fastTimings());
        QCOMPARE(form.content().title, QStringLiteral("Connect Web Server"));
        // 70000 is above 65535, the highest TCP port, so the saved record must fall back to 21.
        form.setFtp(typed(70000));
        QVERIFY(form.ready());
        form.connect();
        // No waiting here: by the time connect() returns, the phase has changed and the record can
        // be read back from the settings.
        QCOMPARE(form.phase(), Phase::testing);
        const FtpSettings saved = harness.settings->ftp();
        QCOMPARE(saved.host, QStringLiteral("ftp.example.com"));
        QCOMPARE(saved.password, QStringLiteral("secret"));
        QCOMPARE(saved.port, 21);
        // Secrets are saved off the main thread, a moment later.
        QTRY_COMPARE(harness.keychain->load("tl_ftpPassword"), QStringLiteral("secret"));
        QVERIFY(harness.waitForStatus(Kind::running));
        QCOMPARE(harness.fixtureEvents("launch").size(), 1);

        // The fixture answers every request with an empty object.
        QVERIFY(waitForResults(form));
        // An empty object holds no checks, so the form must report a failed test and not a success
        // with nothing in it.
        QCOMPARE(form.report(), WebServerReport::testFailed());
        QCOMPARE(form.content().title, QStringLiteral("Not working yet"));
        const auto requests = harness.fixtureEvents("request");
        // The GET may stand anywhere in the log, but the POST that runs the test must be the last
        // request.
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const QJsonObject& request) {
            return request["method"] == "GET" && request["url"] == "/api/source";
        }));
        QCOMPARE(requests.last()["method"].toString(), QStringLiteral("POST"));
        QCOMPARE(requests.last()["url"].toString(), QStringLiteral("/api/web-server/test"));

        QSignalSpy reset(&form, &WebServerForm::formReset);
        form.perform(ConnectWebContent::Action::editSettings);
        QCOMPARE(form.phase(), Phase::editing);
        QCOMPARE(form.ftp(), saved);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(form.content().buttons.last().label, QStringLiteral("Save and Test"));
    }

    void connectWhileRunningRestartsWithTheNewRecord()
    {
        Harness harness;
        harness.manager->start(false);
        QVERIFY(harness.waitForStatus(Kind::running));
        QList<Kind> seen;
        // Gone before `seen`: quitting at the end changes the status once more.
        QObject watching;
        // Repeated signals for the same kind are folded into one entry, so the list holds
        // transitions and not signal counts.
        connect(harness.manager.get(), &ServerManager::statusChanged, &watching, [&] {
            const Kind kind = harness.manager->status().kind();
            if (seen.isEmpty() || seen.last() != kind)
                seen << kind;
        });
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        WebServerForm form(*harness.settings, *harness.manager, navigator, fastTimings());
        form.setFtp(typed());
        form.connect();
        QVERIFY(waitForResults(form));
        // Only the first three transitions matter. Stopped must come first, which shows a real
        // restart; the two launches are the start above and the one made by connect().
        QCOMPARE(seen.mid(0, 3), (QList<Kind>{Kind::stopped, Kind::starting, Kind::running}));
        QCOMPARE(harness.fixtureEvents("launch").size(), 2);
    }

    // A server still starting was launched without the new record: it is started again too.
    void connectWhileStartingRestartsAsWell()
    {
        // Must be in place before start(), so that the server is still starting when connect() is
        // called.
        FixtureMode slow(QList<QPair<QByteArray, QByteArray>>{{"FIXTURE_OK_AFTER", "8"}});
        Harness harness;
        harness.manager->start(false);
        // Waits for the first launch to be logged; otherwise connect() could come before it and
        // the count of two would prove nothing.
        QVERIFY(waitUntil([&] { return harness.fixtureEvents("launch").size() == 1; }));
        QCOMPARE(harness.manager->status().kind(), Kind::starting);
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        WebServerForm form(*harness.settings, *harness.manager, navigator, fastTimings());
        form.setFtp(typed());
        form.connect();
        QVERIFY(waitForResults(form));
        QCOMPARE(harness.fixtureEvents("launch").size(), 2);
    }

    void notReadyOrCancelledDoesNothing()
    {
        Harness harness;
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        // Held by pointer so that the test can destroy the form in the middle of a run.
        auto form = std::make_unique<WebServerForm>(*harness.settings, *harness.manager, navigator,
                                                    fastTimings());
        FtpSettings incomplete = typed();
        // Spaces alone count as no password, so connect() must leave the phase and the settings
        // untouched.
        incomplete.password = "  ";
        form->setFtp(incomplete);
        form->connect();
        QCOMPARE(form->phase(), Phase::editing);
        QVERIFY(!harness.settings->ftp().isSet());

        // The router is shared by the whole process, so the page is set first; otherwise it might
        // already be home and cancel would prove nothing.
        AppRouter::shared().setPage(AppRouter::Page::connectWeb());
        form->perform(ConnectWebContent::Action::cancel);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
        QVERIFY(!harness.settings->ftp().isSet());

        // The page goes away while its test waits: the test ends quietly.
        form->setFtp(typed());
        form->connect();
        form.reset();
        // Long enough for the 100 ms pause and some fourteen 50 ms attempts, so a timer still tied
        // to the destroyed form would fire here. The server that connect() started keeps running
        // without the form.
        QTest::qWait(800);
        QVERIFY(harness.waitForStatus(Kind::running));
    }

    // One unscaled run: a second's pause, then 80 attempts half a second apart.
    void serverThatNeverAnswersEndsInTheServerReport()
    {
        Harness harness;
        // Without its script the server fails as soon as connect() starts it, yet the form still
        // uses up its attempts before it reports.
        QFile::remove(harness.resources.filePath("server/server.js"));
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        WebServerForm form(*harness.settings, *harness.manager, navigator);
        form.setFtp(typed());
        QElapsedTimer clock;
        clock.start();
        form.connect();
        QCOMPARE(harness.manager->status().kind(), Kind::failed);
        QVERIFY(waitForResults(form, 60000));
        // The lower bound below is the default schedule itself: 1000 + 80 * 500 = 41000 ms. The
        // wait above needs its own limit because the usual 15 seconds would run out first.
        const qint64 elapsed = clock.elapsed();
        qInfo("the report came after %lld ms", elapsed);
        // The upper bound leaves room for a loaded machine; 60 s would mean the bound is not ours.
        QVERIFY(elapsed >= 41000 && elapsed < 50000);
        QCOMPARE(form.report(), WebServerReport::serverDidNotStart());
        QCOMPARE(form.content().rows.first().symbol, QStringLiteral("xmark.circle.fill"));
    }

    // The bundled media server runs its own checks against a greeting on loopback: a server that
    // greets but never lets the login in is not a working web server.
    void roundTripWithTheBundledServer()
    {
        Harness harness;
        useBundledServer(harness);
        Greeter ftp("220 Telvane test FTP ready\r\n");
        // A complete response whose two-byte body matches its Content-Length, so the public
        // address check gets a proper answer.
        Greeter web("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");

        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        WebServerForm form(*harness.settings, *harness.manager, navigator);
        FtpSettings record = typed(ftp.serverPort(), "127.0.0.1");
        record.publicURL = QStringLiteral("http://127.0.0.1:%1/media/").arg(web.serverPort());
        form.setFtp(record);
        form.connect();
        QVERIFY(waitForResults(form, 60000));
        const WebServerReport report = form.report();
        // Logged before the comparisons, so a failing run still shows all the checks.
        for (const WebServerCheck& check : report.checks)
            qInfo("%s: %s (%s)", qPrintable(check.label), qPrintable(check.status),
                  qPrintable(check.detail));
        // The order is fixed. The folder check is skipped once FTP has failed, while the public
        // address is still tried.
        QCOMPARE(report.checks.size(), 4);
        QCOMPARE(report.checks[0].id, QStringLiteral("settings"));
        QCOMPARE(report.checks[0].status, QStringLiteral("ok"));
        QCOMPARE(report.checks[1].id, QStringLiteral("ftp"));
        QCOMPARE(report.checks[1].status, QStringLiteral("fail"));
        QVERIFY2(report.checks[1].detail.contains("didn't answer"),
                 qPrintable(report.checks[1].detail));
        QCOMPARE(report.checks[2].id, QStringLiteral("folder"));
        QCOMPARE(report.checks[2].status, QStringLiteral("skip"));
        // The index's public address answers over plain HTTP, with a warning.
        QCOMPARE(report.checks[3].id, QStringLiteral("public"));
        QCOMPARE(report.checks[3].status, QStringLiteral("warn"));
        QVERIFY(!report.ok);
        QCOMPARE(form.content().title, QStringLiteral("Not working yet"));
    }
};

// No widgets are needed: the tests read the page through content() and run without a GUI
// application.
QTEST_GUILESS_MAIN(TestWebServerForm)
#include "tst_WebServerForm.moc"
