/*
 * Tests the logic behind the web server dialog without creating a widget.
 * ConnectWebContent::compute turns a phase, the form, the saved record and a report into title,
 * text, rows and buttons; WebServerReport::fromAnswer makes that report from the server's JSON.
 * Each function ending in _data fills a table, and the test of the same name then runs once for
 * each of its rows.
 */
#include "screens/ConnectWebContent.h"

#include <QTest>

using namespace telvane;
using Phase = ConnectWebContent::Phase;
using Tone = ConnectWebContent::Tone;

// The test tables store their cells as QVariant, which needs the types registered. The macro has
// to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(FtpSettings)
Q_DECLARE_METATYPE(WebServerReport)

namespace {

// A form that passes every check. Tests spoil or pad single members of it, so a failing row points
// at that member; port and secure keep their defaults.
FtpSettings filled()
{
    FtpSettings ftp;
    ftp.host = "ftp.example.com";
    ftp.user = "tv";
    ftp.password = "secret";
    ftp.indexPath = "/media/media-index.json";
    ftp.publicURL = "https://example.com/media/";
    return ftp;
}

} // namespace

class TestConnectWebContent : public QObject
{
    Q_OBJECT

private slots:
    void submitNeedsEveryTextButThePort_data()
    {
        QTest::addColumn<FtpSettings>("form");
        QTest::addColumn<bool>("ready");
        QTest::newRow("all filled") << filled() << true;
        // Pointers to members let one loop cover the five texts. With an empty and a blank row for
        // each, plus the two rows outside the loop, the table has 12 rows.
        const QList<QPair<const char*, QString FtpSettings::*>> members{
            {"host", &FtpSettings::host},
            {"user", &FtpSettings::user},
            {"password", &FtpSettings::password},
            {"index path", &FtpSettings::indexPath},
            {"public URL", &FtpSettings::publicURL}};
        for (const auto& [name, member] : members) {
            FtpSettings empty = filled();
            empty.*member = QString();
            QTest::addRow("%s empty", name) << empty << false;
            FtpSettings blank = filled();
            // Spaces and a tab count as empty, in line with normalised(), which would trim them
            // away.
            blank.*member = " \t ";
            QTest::addRow("%s blank", name) << blank << false;
        }
        FtpSettings oddPort = filled();
        // Port 0 does not block the button, because normalised() replaces it with 21 when the
        // record is saved.
        oddPort.port = 0;
        oddPort.secure = true;
        QTest::newRow("port and FTPS take no part") << oddPort << true;
    }
    void submitNeedsEveryTextButThePort()
    {
        QFETCH(FtpSettings, form);
        QFETCH(bool, ready);
        QCOMPARE(ConnectWebContent::isReady(form), ready);
        const ConnectWebContent content = ConnectWebContent::compute(Phase::editing, form, {}, {});
        QCOMPARE(content.buttons.last().label, QStringLiteral("Connect and Test"));
        // The button has to agree with isReady for the same form. It stays the default button even
        // while it is disabled.
        QCOMPARE(content.buttons.last().enabled, ready);
        QVERIFY(content.buttons.last().isDefault);
    }

    // Ports from 1 to 65535 are kept, and both ends of that range are in the table. Values outside
    // it, here 0, -1 and 70000, become 21, the standard FTP port.
    void savedRecordIsTrimmedAndItsPortCorrected_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("saved");
        QTest::newRow("0") << 0 << 21;
        QTest::newRow("70000") << 70000 << 21;
        QTest::newRow("-1") << -1 << 21;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("65535") << 65535 << 65535;
        QTest::newRow("2121") << 2121 << 2121;
    }
    void savedRecordIsTrimmedAndItsPortCorrected()
    {
        QFETCH(int, port);
        QFETCH(int, saved);
        FtpSettings form = filled();
        form.host = " ftp.example.com \n";
        // The password is trimmed like the other texts, so a line break pasted along with it is
        // not saved: "\tsecret\r\n" becomes "secret".
        form.password = "\tsecret\r\n";
        form.user = "tv ";
        form.indexPath = "\n/media/media-index.json";
        form.publicURL = "https://example.com/media/ ";
        form.port = port;
        // FTPS has to survive the clean-up, and it does not change the fallback port, which stays
        // 21.
        form.secure = true;
        FtpSettings expected = filled();
        expected.port = saved;
        expected.secure = true;
        QCOMPARE(ConnectWebContent::normalised(form), expected);
    }

    void headerAndButtonNameAnExistingRecord()
    {
        const ConnectWebContent fresh = ConnectWebContent::compute(Phase::editing, {}, {}, {});
        QCOMPARE(fresh.title, QStringLiteral("Connect Web Server"));
        QVERIFY(fresh.text.endsWith("The password is kept in your keyring."));
        QCOMPARE(fresh.buttons.first().label, QStringLiteral("Cancel"));
        QVERIFY(fresh.buttons.first().isCancel);
        // The third argument, the saved record, decides the wording. A filled form with no saved
        // record still offers "Connect and Test", as submitNeedsEveryTextButThePort checks.
        const ConnectWebContent editing =
            ConnectWebContent::compute(Phase::editing, filled(), filled(), {});
        QCOMPARE(editing.title, QStringLiteral("Edit Web Server"));
        QCOMPARE(editing.buttons.last().label, QStringLiteral("Save and Test"));
        QCOMPARE(ConnectWebContent::fields().size(), 7);
    }

    void reportFromTheServersAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<WebServerReport>("report");
        // An answer of the wrong shape gives this one fixed report, with nothing of the answer
        // kept.
        const WebServerReport failed = WebServerReport::testFailed();
        QTest::newRow("empty object") << QByteArray("{}") << failed;
        QTest::newRow("not JSON") << QByteArray("<html>") << failed;
        QTest::newRow("an array") << QByteArray("[]") << failed;
        QTest::newRow("checks not an array") << QByteArray(R"({"ok":true,"checks":{}})") << failed;
        // One check that is not an object spoils the whole answer, although ok is true. An empty
        // list, in the next row, is valid.
        QTest::newRow("a check not an object")
            << QByteArray(R"({"ok":true,"checks":["ok"]})") << failed;
        QTest::newRow("ok, no checks")
            << QByteArray(R"({"ok":true,"checks":[]})") << WebServerReport{true, {}};
        QTest::newRow("ok missing counts as false")
            << QByteArray(R"({"checks":[{"id":"a","label":"A","status":"ok","detail":"d"}]})")
            << WebServerReport{false, {{"a", "A", "ok", "d"}}};
        // The text "true" is not converted: anything but a JSON boolean counts as false, while the
        // answer itself still counts as readable.
        QTest::newRow("ok not a boolean")
            << QByteArray(R"({"ok":"true","checks":[]})") << WebServerReport{false, {}};
        // In the first check the label 7 becomes an empty text, the null status becomes "skip" and
        // the missing detail becomes empty. That b stays ahead of a shows that the checks are not
        // sorted.
        QTest::newRow("order kept, mistyped keys filled")
            << QByteArray(R"({"ok":false,"checks":[{"id":"b","label":7,"status":null},)"
                          R"({"id":"a","label":"A","status":"fail","detail":"no"}]})")
            << WebServerReport{false, {{"b", "", "skip", ""}, {"a", "A", "fail", "no"}}};
    }
    void reportFromTheServersAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(WebServerReport, report);
        QCOMPARE(WebServerReport::fromAnswer(body), report);
    }

    // Kept apart from the table above because a generated id differs on each run and cannot be
    // compared with an expected report.
    void checkWithoutIdGetsAFreshOne()
    {
        const WebServerReport report =
            WebServerReport::fromAnswer(R"({"ok":true,"checks":[{"label":"A"},{"label":"B"}]})");
        // A failed QCOMPARE leaves the test function, so the indexing below is reached only with
        // two checks present.
        QCOMPARE(report.checks.size(), 2);
        // 36 characters is the length of a UUID written without braces: 32 hex digits and 4
        // hyphens.
        QCOMPARE(report.checks[0].id.size(), 36);
        QVERIFY(report.checks[0].id != report.checks[1].id);
    }

    void resultsShowTheChecksWithTheirIcons()
    {
        // One check for each known status and one with a status that is not known, which has to
        // look like a skipped one.
        const WebServerReport report{true,
                                     {{"1", "Settings", "ok", "fine"},
                                      {"2", "Public URL", "warn", "plain HTTP"},
                                      {"3", "FTP server", "fail", "refused"},
                                      {"4", "Skipped", "skip", ""},
                                      {"5", "Odd", "unknown", ""}}};
        const ConnectWebContent content =
            ConnectWebContent::compute(Phase::results, {}, filled(), report);
        // The title follows the report's ok flag and not its rows: this report contains a failed
        // check and is still titled "Connected".
        QCOMPARE(content.title, QStringLiteral("Connected"));
        QCOMPARE(content.text,
                 QStringLiteral("Your web server passed the checks. Open it from Home."));
        const QList<ConnectWebContent::CheckRow> rows{
            {"checkmark.circle.fill", Tone::green, "Settings", "fine"},
            {"exclamationmark.triangle.fill", Tone::orange, "Public URL", "plain HTTP"},
            {"xmark.circle.fill", Tone::red, "FTP server", "refused"},
            {"minus.circle", Tone::secondary, "Skipped", ""},
            {"minus.circle", Tone::secondary, "Odd", ""}};
        QCOMPARE(content.rows, rows);
        QCOMPARE(content.buttons.last().label, QStringLiteral("Done"));
        QVERIFY(content.buttons.last().isDefault);

        // With ok set, an empty list of checks is still a success; there are simply no rows to
        // show.
        const ConnectWebContent empty =
            ConnectWebContent::compute(Phase::results, {}, filled(),
                                       WebServerReport::fromAnswer(R"({"ok":true,"checks":[]})"));
        QCOMPARE(empty.title, QStringLiteral("Connected"));
        QVERIFY(empty.rows.isEmpty());

        // This report is made without any answer from the server, and its first row carries the
        // reason in place of a check result.
        const ConnectWebContent failed = ConnectWebContent::compute(
            Phase::results, {}, filled(), WebServerReport::serverDidNotStart());
        QCOMPARE(failed.title, QStringLiteral("Not working yet"));
        QCOMPARE(failed.rows.first().label, QStringLiteral("Server"));
        QCOMPARE(failed.rows.first().detail,
                 QStringLiteral("The server didn't start. See Show Log in Settings."));
    }
};

QTEST_GUILESS_MAIN(TestConnectWebContent)
#include "tst_ConnectWebContent.moc"
