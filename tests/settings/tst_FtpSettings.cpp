/*
 * Checks three sides of the FTP settings record: the environment variables it yields, its
 * equality, and its one-line JSON form. The accepted cases start from one fully filled record and
 * change a field or two, so a failing row points at those fields. Each _data function fills a
 * table, and Qt Test runs the function of the same name without the suffix once per row.
 */
#include "settings/FtpSettings.h"

#include <QTest>

using namespace telvane;

using Environment = QMap<QString, QString>;

namespace {

// The public address has no final slash here, which lets the rows below tell an added slash from
// one already present.
FtpSettings complete()
{
    return {"ftp.example.org",           2121, "me", "pw", "/lib/index.json",
            "https://cdn.example.org/v", true};
}

} // namespace

class TestFtpSettings : public QObject
{
    Q_OBJECT

private slots:
    void environment_data()
    {
        QTest::addColumn<FtpSettings>("record");
        QTest::addColumn<Environment>("expected");

        const Environment ftpVariables{{"FTP_HOST", "ftp.example.org"},
                                       {"FTP_PORT", "2121"},
                                       {"FTP_USER", "me"},
                                       {"FTP_PASS", "pw"},
                                       {"FTP_REMOTE_PATH", "/lib/index.json"}};

        auto all = ftpVariables;
        all.insert("FTP_SECURE", "true");
        all.insert("REMOTE_MEDIA_BASE", "https://cdn.example.org/v/");
        QTest::newRow("complete, secure") << complete() << all;

        FtpSettings plain = complete();
        plain.secure = false;
        plain.publicURL = "https://cdn.example.org/v/";
        auto plainVariables = ftpVariables;
        plainVariables.insert("FTP_SECURE", "false");
        plainVariables.insert("REMOTE_MEDIA_BASE", "https://cdn.example.org/v/");
        QTest::newRow("slash not doubled") << plain << plainVariables;

        // Without a password the whole FTP group goes, FTP_SECURE included, while the public
        // address still stands on its own.
        FtpSettings noPassword = complete();
        noPassword.password.clear();
        QTest::newRow("no password: only the public address")
            << noPassword << Environment{{"REMOTE_MEDIA_BASE", "https://cdn.example.org/v/"}};

        // The public address is needed for everything: full FTP credentials without it give an
        // empty environment.
        FtpSettings noPublic = complete();
        noPublic.publicURL.clear();
        QTest::newRow("no public address: nothing") << noPublic << Environment{};
        QTest::newRow("default") << FtpSettings{} << Environment{};
    }
    void environment()
    {
        QFETCH(FtpSettings, record);
        QFETCH(Environment, expected);
        // Ties isSet() to the same rule as the variables: the row without a password still has an
        // environment but must not count as set.
        QCOMPARE(record.isSet(), expected.contains("FTP_HOST"));
        QCOMPARE(record.environment(), expected);
    }

    void equalityIsFieldByField()
    {
        FtpSettings other = complete();
        QCOMPARE(other, complete());
        other.secure = false;
        QVERIFY(!(other == complete()));
    }

    void encodeNeverHoldsThePassword()
    {
        const QByteArray data = complete().encode();
        // The quotes are part of the search, so only a complete JSON string equal to the password
        // matches, not two letters inside other text.
        QVERIFY(!data.contains("\"pw\""));
        QVERIFY(!data.contains('\n'));
        FtpSettings expected = complete();
        expected.password.clear();
        QCOMPARE(FtpSettings::decode(data), expected);
    }

    void decodeNeedsEveryMemberWithItsType_data()
    {
        QTest::addColumn<QByteArray>("data");
        // These members are all valid, so in the rows built on them only the port or the secure
        // flag can be the cause of the refusal.
        const QByteArray members =
            R"("host":"h","user":"u","password":"","indexPath":"/i","publicURL":"https://p")";
        QTest::newRow("no secure") << "{" + members + R"(,"port":21})";
        QTest::newRow("no port") << "{" + members + R"(,"secure":true})";
        QTest::newRow("port as text") << "{" + members + R"(,"port":"21","secure":true})";
        QTest::newRow("port not whole") << "{" + members + R"(,"port":21.5,"secure":true})";
        // 1e12 is a whole number, unlike 21.5 above, but does not fit a 32-bit integer.
        QTest::newRow("port out of range") << "{" + members + R"(,"port":1e12,"secure":true})";
        QTest::newRow("secure as text") << "{" + members + R"(,"port":21,"secure":"true"})";
        QTest::newRow("host null") << QByteArray(
            R"({"host":null,"user":"u","password":"","indexPath":"/i","publicURL":"p","port":21,"secure":false})");
        QTest::newRow("not JSON") << QByteArray("host=h");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("empty") << QByteArray();
    }
    void decodeNeedsEveryMemberWithItsType()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(FtpSettings::decode(data), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestFtpSettings)
#include "tst_FtpSettings.moc"
