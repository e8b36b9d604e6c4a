#include "library/HomeStats.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace telvane;

using Converting = HomeStats::Converting;
using Originals = HomeStats::Originals;

Q_DECLARE_METATYPE(telvane::HomeStats)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What the screen showed before the answer came in.
HomeStats shown()
{
    HomeStats stats;
    stats.folderStats = QStringLiteral("7 videos · 2 channels");
    stats.webStats = QStringLiteral("4 channels");
    stats.converting = Converting{1, 4, 25};
    stats.originals = Originals{2, 2000};
    return stats;
}

HomeStats folder(const char* line, std::optional<Converting> converting = std::nullopt,
                 std::optional<Originals> originals = std::nullopt)
{
    HomeStats stats = shown();
    stats.folderStats = QString::fromUtf8(line);
    stats.converting = converting;
    stats.originals = originals;
    return stats;
}

std::optional<QByteArray> body(const char* json)
{
    return QByteArray(json);
}

} // namespace

class HomeStatsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(test::installCatalogues(), QStringLiteral("en")); }

    void setupAnswer_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("answer");
        QTest::addColumn<HomeStats>("expected");

        HomeStats failed = shown();
        failed.converting.reset();
        failed.originals.reset();
        QTest::newRow("request failed: rows go, line stays")
            << std::optional<QByteArray>() << failed;
        QTest::newRow("not JSON") << body("<html>busy</html>") << failed;
        QTest::newRow("not an object") << body("[1, 2]") << failed;
        QTest::newRow("empty object") << body("{}") << folder("0 videos · 0 channels");
        QTest::newRow("no library, no channels")
            << body(R"({"convert":{"active":0}})") << folder("0 videos · 0 channels");
        QTest::newRow("one video, no channels")
            << body(R"({"library":{"total":1},"channels":[]})") << folder("1 video · 0 channels");
        QTest::newRow("plural, no grouping")
            << body(R"({"library":{"total":12000},"channels":[{},{},{}]})")
            << folder("12000 videos · 3 channels");
        QTest::newRow("one channel")
            << body(R"({"library":{"total":2},"channels":[{}]})") << folder("2 videos · 1 channel");
        QTest::newRow("members of the wrong type")
            << body(R"({"library":{"total":"5"},"channels":{"a":1},"convert":[],"originals":3})")
            << folder("0 videos · 0 channels");
        QTest::newRow("a fractional total is no integer")
            << body(R"({"library":{"total":2.5}})") << folder("0 videos · 0 channels");
        QTest::newRow("library is not an object")
            << body(R"({"library":[5]})") << folder("0 videos · 0 channels");

        QTest::newRow("active 0 hides the conversion")
            << body(R"({"convert":{"active":0,"batch":{"progress":0.5,"finished":1,"total":2}}})")
            << folder("0 videos · 0 channels");
        QTest::newRow("no batch hides the conversion")
            << body(R"({"convert":{"active":1,"batch":null}})") << folder("0 videos · 0 channels");
        QTest::newRow("a batch: 0.999 is 99 %")
            << body(
                   R"({"convert":{"active":1,"batch":{"progress":0.999,"finished":3,"total":10}}})")
            << folder("0 videos · 0 channels", Converting{3, 10, 99});
        QTest::newRow("an empty batch") << body(R"({"convert":{"active":2,"batch":{}}})")
                                        << folder("0 videos · 0 channels", Converting{0, 0, 0});
        QTest::newRow("progress too large for an integer")
            << body(R"({"convert":{"active":1,"batch":{"progress":1e300}}})")
            << folder("0 videos · 0 channels", Converting{0, 0, 0});
        QTest::newRow("progress not a number")
            << body(R"({"convert":{"active":1,"batch":{"progress":"half"}}})")
            << folder("0 videos · 0 channels", Converting{0, 0, 0});

        QTest::newRow("originals")
            << body(R"({"originals":{"files":1,"bytes":1234567890}})")
            << folder("0 videos · 0 channels", std::nullopt, Originals{1, 1234567890});
        QTest::newRow("originals beyond 32 bits, fractional bytes")
            << body(R"({"originals":{"files":3,"bytes":5700000000.7}})")
            << folder("0 videos · 0 channels", std::nullopt, Originals{3, 5700000000});
        QTest::newRow("an empty originals object")
            << body(R"({"originals":{}})")
            << folder("0 videos · 0 channels", std::nullopt, Originals{0, 0});
    }
    void setupAnswer()
    {
        QFETCH(std::optional<QByteArray>, answer);
        QFETCH(HomeStats, expected);
        HomeStats stats = shown();
        stats.takeSetupAnswer(answer);
        QCOMPARE(stats.folderStats, expected.folderStats);
        QCOMPARE(stats.converting.has_value(), expected.converting.has_value());
        if (expected.converting) {
            QCOMPARE(stats.converting->done, expected.converting->done);
            QCOMPARE(stats.converting->total, expected.converting->total);
            QCOMPARE(stats.converting->percent, expected.converting->percent);
        }
        QCOMPARE(stats.originals.has_value(), expected.originals.has_value());
        if (expected.originals) {
            QCOMPARE(stats.originals->files, expected.originals->files);
            QCOMPARE(stats.originals->bytes, expected.originals->bytes);
        }
        // The web library's line is another request's.
        QCOMPARE(stats.webStats, shown().webStats);
    }

    // Another server converting in the folder: its computer's name, empty for this computer.
    void convertingElsewhere_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("another computer")
            << QByteArray(R"({"convert":{"elsewhere":{"host":"living-room","here":false}}})")
            << std::optional<QString>(QStringLiteral("living-room"));
        QTest::newRow("this computer")
            << QByteArray(R"({"convert":{"elsewhere":{"host":"desk","here":true}}})")
            << std::optional<QString>(QString());
        QTest::newRow("no host") << QByteArray(R"({"convert":{"elsewhere":{}}})")
                                 << std::optional<QString>(QString());
        QTest::newRow("nobody") << QByteArray(R"({"convert":{"elsewhere":null}})")
                                << std::optional<QString>();
        QTest::newRow("an older server")
            << QByteArray(R"({"convert":{"active":0}})") << std::optional<QString>();
    }
    void convertingElsewhere()
    {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<QString>, expected);
        HomeStats stats = shown();
        stats.convertingElsewhere = QStringLiteral("stale");
        stats.takeSetupAnswer(answer);
        QCOMPARE(stats.convertingElsewhere, expected);
        stats.takeSetupAnswer(std::nullopt);
        QVERIFY(!stats.convertingElsewhere);
    }

    void webChannelsAnswer_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("failed request keeps the last count")
            << std::optional<QByteArray>() << QStringLiteral("4 channels");
        QTest::newRow("not JSON keeps it") << body("oops") << QStringLiteral("4 channels");
        QTest::newRow("not an object keeps it") << body("[]") << QStringLiteral("4 channels");
        QTest::newRow("one channel")
            << body(R"({"channels":[{"id":"a"}]})") << QStringLiteral("1 channel");
        QTest::newRow("five") << body(R"({"channels":[1,2,3,4,5],"problem":"stale"})")
                              << QStringLiteral("5 channels");
        QTest::newRow("channels missing")
            << body(R"({"configured":false})") << QStringLiteral("0 channels");
    }
    void webChannelsAnswer()
    {
        QFETCH(std::optional<QByteArray>, answer);
        QFETCH(QString, expected);
        HomeStats stats = shown();
        stats.takeWebChannelsAnswer(answer);
        QCOMPARE(stats.webStats, expected);
        QCOMPARE(stats.folderStats, shown().folderStats);
        QVERIFY(stats.converting == shown().converting);
    }

    void percentOf_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("percent");
        QTest::newRow("0.999") << 0.999 << 99;
        QTest::newRow("0.5") << 0.5 << 50;
        QTest::newRow("1") << 1.0 << 100;
        QTest::newRow("0.07 truncates, not rounds down to 6") << 0.07 << 7;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0;
        QTest::newRow("too large") << 3e7 << 0;
        QTest::newRow("largest that fits") << 21474836.47 << 2147483647;
    }
    void percentOf()
    {
        QFETCH(double, progress);
        QFETCH(int, percent);
        QCOMPARE(HomeStats::percentOf(progress), percent);
    }

    // Stopped: the lines go at once, the rows stay as last read.
    void serverNotRunningKeepsTheRows()
    {
        HomeStats stats = shown();
        stats.serverNotRunning();
        QVERIFY(!stats.folderStats && !stats.webStats);
        QVERIFY(stats.converting == shown().converting);
        QVERIFY(stats.originals == shown().originals);
    }
};

QTEST_GUILESS_MAIN(HomeStatsTest)
#include "tst_HomeStats.moc"
