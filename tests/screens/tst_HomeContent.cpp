/*
 * Checks how the content of the home screen is computed from plain values, with no widget, server
 * or keyring behind it. Small builders make the inputs and the expected cards, and the data
 * functions pair them as rows. HomeContent::compute() turns the inputs and the statistics into one
 * value, which is compared with the expected one. The texts are compared in English, so
 * initTestCase() has to set the locale and the catalogue before the other tests run.
 */
#include "screens/HomeContent.h"
#include "support/TestEnvironment.h"

#include <QLocale>
#include <QTest>

using namespace telvane;
using telvane::test::installCatalogues;

using Inputs = HomeContent::Inputs;
using Control = HomeContent::ServerControl;
using Tone = HomeContent::Tone;
using Status = Station::Status;

// Qt Test carries the values of its data columns as QVariant, so each type used in addColumn() and
// QFETCH has to be declared as a metatype. The macro has to stand outside of any namespace, hence
// the full names.
Q_DECLARE_METATYPE(telvane::HomeContent::Inputs)
Q_DECLARE_METATYPE(telvane::HomeContent)
Q_DECLARE_METATYPE(telvane::HomeStats)

namespace {

// A complete web library in which only the public address varies. The FTP host differs from the
// host of the default address, so a test can tell which of the two a name was taken from.
FtpSettings webLibrary(const QString& publicURL = QStringLiteral("https://videos.example.org/tv/"))
{
    FtpSettings ftp;
    ftp.host = QStringLiteral("ftp.example.org");
    ftp.user = QStringLiteral("me");
    ftp.password = QStringLiteral("secret");
    ftp.indexPath = QStringLiteral("/tv/media-index.json");
    ftp.publicURL = publicURL;
    return ftp;
}

// Builds the inputs for a status and a choice of sources. The LAN address is filled in for each
// status, so it is compute() that has to leave it out while the server is not running.
Inputs inputs(Status status, bool folder, bool web)
{
    Inputs in;
    in.status = status;
    in.lanURL = QStringLiteral("http://station.local:3000/");
    if (folder) {
        in.mediaRoot = QStringLiteral("/srv/Videos/Movies");
        in.folderName = QStringLiteral("Movies");
        in.folderOnline = true;
    }
    if (web)
        in.ftp = webLibrary();
    return in;
}

// The card expected for the folder of inputs(). The server and the folder act on different
// buttons: running decides Open, online decides Show and whether the status counts as a problem.
HomeContent::FolderCard folderCard(bool running,
                                   const QString& status = QStringLiteral("Connected"),
                                   bool online = true, bool reconnect = false)
{
    HomeContent::FolderCard card;
    // Filled by position, so the order has to match the fields of the card. The empty optional is
    // the line of statistics, which states() leaves out by passing empty statistics.
    card.card = {QStringLiteral("folder.fill"),
                 QStringLiteral("Movies"),
                 QStringLiteral("Folder on this computer"),
                 QStringLiteral("/srv/Videos/Movies"),
                 status,
                 std::nullopt,
                 !online};
    card.openEnabled = running;
    card.showEnabled = online;
    card.reconnect = reconnect;
    return card;
}

// Name and location are those that follow from the default address of webLibrary(). For the web
// library the state of the server changes the status text as well as the button, because its
// videos are reached through the server.
HomeContent::WebCard webCard(bool running)
{
    HomeContent::WebCard card;
    card.card = {QStringLiteral("globe"),
                 QStringLiteral("videos.example.org"),
                 QStringLiteral("Web server"),
                 QStringLiteral("https://videos.example.org/tv/"),
                 running ? QStringLiteral("Connected")
                         : QStringLiteral("Connected when the server is running"),
                 std::nullopt,
                 false};
    card.openEnabled = running;
    return card;
}

// Sets the three fields that belong together in the header and leaves the rest at their defaults.
// A row then names just what differs, and a card or tile it does not name is expected to be
// absent.
HomeContent header(Control control, const char* text, Tone tone)
{
    HomeContent content;
    content.serverControl = control;
    // The texts contain "…", which Latin-1 cannot express, so they are read as UTF-8.
    content.statusText = QString::fromUtf8(text);
    content.statusTone = tone;
    return content;
}

} // namespace

class HomeContentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The sizes are formatted for the default locale. Without this line "1.2 GB" would become
        // "1,2 GB" on a German system and the comparison would fail.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // "1 file", "2 files": the English plural forms.
        QCOMPARE(installCatalogues(), QStringLiteral("en"));
    }

    // Each row gives the inputs and the whole expected content. A source appears in one of two
    // ways, as a card when it is set up and as a tile when it is not, so each row names one of
    // them for the folder and one for the web library.
    void states_data()
    {
        QTest::addColumn<Inputs>("in");
        QTest::addColumn<HomeContent>("expected");

        HomeContent none =
            header(Control::none, "Not on the air: add a source to start", Tone::secondary);
        none.showIntro = true;
        none.folderTile = none.webTile = true;
        QTest::newRow("no source") << inputs(Status::stopped(), false, false) << none;

        // A web library alone is enough to offer Start and to drop the introduction; a video
        // folder is not required.
        HomeContent webOnly = header(Control::start, "Stopped", Tone::secondary);
        webOnly.web = webCard(false);
        webOnly.folderTile = true;
        QTest::newRow("only a web library") << inputs(Status::stopped(), false, true) << webOnly;

        HomeContent both = header(Control::stop, "On the air", Tone::green);
        both.lanURL = QStringLiteral("http://station.local:3000/");
        both.folder = folderCard(true);
        both.web = webCard(true);
        QTest::newRow("both, running") << inputs(Status::running(), true, true) << both;

        // The inputs do contain a LAN address. The expected content has none, which proves that
        // the address waits for the server to run and not just for a value.
        HomeContent starting = header(Control::progress, "Starting…", Tone::yellow);
        starting.folder = folderCard(false);
        starting.web = webCard(false);
        QTest::newRow("starting: no LAN row, Open disabled")
            << inputs(Status::starting(), true, true) << starting;

        HomeContent failed = header(Control::showLogAndRestart,
                                    "The server stopped answering. See the log.", Tone::orange);
        failed.folder = folderCard(false);
        failed.webTile = true;
        QTest::newRow("failed with its message")
            << inputs(Status::failed(QStringLiteral("The server stopped answering. See the log.")),
                      true, false)
            << failed;

        // The status is "starting" as in the row before last, and the wait for the keyring alone
        // changes the text. The control stays a progress indicator.
        Inputs waiting = inputs(Status::starting(), true, false);
        waiting.keyringWait = Station::KeyringWait::waiting;
        HomeContent waitingContent =
            header(Control::progress, "Waiting for the keyring…", Tone::yellow);
        waitingContent.folder = folderCard(false);
        waitingContent.webTile = true;
        QTest::newRow("waiting for the keyring") << waiting << waitingContent;

        Inputs keyringFailed = inputs(
            Status::failed(QStringLiteral("Couldn't read the viewer password")), true, false);
        // The status is "failed" here too, but the keyring's state replaces the log and restart by
        // Retry. The message itself still comes from the status.
        keyringFailed.keyringWait = Station::KeyringWait::failed;
        HomeContent keyringFailedContent =
            header(Control::retry, "Couldn't read the viewer password", Tone::orange);
        keyringFailedContent.folder = folderCard(false);
        keyringFailedContent.webTile = true;
        QTest::newRow("the keyring's wait gave up: Retry") << keyringFailed << keyringFailedContent;

        // The server goes on running without its folder. Header, LAN address and Open therefore
        // stay as they are; only the card's status and its Show button change.
        Inputs drive = inputs(Status::running(), true, false);
        drive.folderOnline = false;
        HomeContent offlineDrive = header(Control::stop, "On the air", Tone::green);
        offlineDrive.lanURL = drive.lanURL;
        offlineDrive.folder =
            folderCard(true, QStringLiteral("Offline: is the drive plugged in?"), false, false);
        offlineDrive.webTile = true;
        QTest::newRow("folder offline on a drive") << drive << offlineDrive;

        // Differs from the drive in a single input, the remount address. That is what changes the
        // advice in the status and offers Reconnect.
        Inputs share = drive;
        share.hasRemountURL = true;
        HomeContent offlineShare = offlineDrive;
        offlineShare.folder = folderCard(
            true, QStringLiteral("Offline: its network share isn't connected"), false, true);
        QTest::newRow("folder offline on a share") << share << offlineShare;

        // A remount URL of a folder that is online offers no Reconnect.
        Inputs onlineShare = inputs(Status::stopped(), true, false);
        onlineShare.hasRemountURL = true;
        HomeContent online = header(Control::start, "Stopped", Tone::secondary);
        online.folder = folderCard(false);
        online.webTile = true;
        QTest::newRow("folder online on a share") << onlineShare << online;

        // An empty path is no video folder.
        Inputs empty = inputs(Status::stopped(), false, false);
        // An optional that holds an empty string, which is not the same as an optional without a
        // value. Both have to lead to the content of "no source".
        empty.mediaRoot = QString();
        QTest::newRow("empty media root") << empty << none;
    }
    // Compares the parts one by one first, so that a failure names the field that is wrong, and
    // the whole value last.
    void states()
    {
        QFETCH(Inputs, in);
        QFETCH(HomeContent, expected);
        const HomeContent content = HomeContent::compute(in, {});
        QCOMPARE(content.serverControl, expected.serverControl);
        QCOMPARE(content.statusText, expected.statusText);
        QCOMPARE(content.statusTone, expected.statusTone);
        QCOMPARE(content.lanURL, expected.lanURL);
        QCOMPARE(content.showIntro, expected.showIntro);
        // Has to come before the fields of the card are read. QCOMPARE returns from the test when
        // the two differ, so the content is not dereferenced without a card in it.
        QCOMPARE(content.folder.has_value(), expected.folder.has_value());
        if (expected.folder) {
            QCOMPARE(content.folder->card.status, expected.folder->card.status);
            QCOMPARE(content.folder->card.statusIsProblem, expected.folder->card.statusIsProblem);
            QVERIFY(content.folder->card == expected.folder->card);
            QCOMPARE(content.folder->openEnabled, expected.folder->openEnabled);
            QCOMPARE(content.folder->showEnabled, expected.folder->showEnabled);
            QCOMPARE(content.folder->reconnect, expected.folder->reconnect);
        }
        QCOMPARE(content.web.has_value(), expected.web.has_value());
        if (expected.web) {
            QCOMPARE(content.web->card.name, expected.web->card.name);
            QCOMPARE(content.web->card.status, expected.web->card.status);
            QVERIFY(content.web->card == expected.web->card);
            QCOMPARE(content.web->openEnabled, expected.web->openEnabled);
        }
        QCOMPARE(content.folderTile, expected.folderTile);
        QCOMPARE(content.webTile, expected.webTile);
        // Covers what is not compared by name above, such as the rows for a conversion and for the
        // originals, which have to be absent without statistics.
        QVERIFY(content == expected);
    }

    // The name comes from the host of the public address, or from the FTP host if there is none.
    // The location is the address itself, with the segment after each "/k/" replaced by "…".
    void webCardNameAndLocation_data()
    {
        QTest::addColumn<QString>("publicURL");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        QTest::newRow("host of the public address") << "https://cdn.example.org/videos/"
                                                    << "cdn.example.org"
                                                    << "https://cdn.example.org/videos/";
        // The segment ends at the next slash, so "/k/Zx81secret/tv/" becomes "/k/…/tv/" and the
        // rest of the path stays readable.
        QTest::newRow("key segment masked") << "https://cdn.example.org/k/Zx81secret/tv/"
                                            << "cdn.example.org"
                                            << "https://cdn.example.org/k/…/tv/";
        // The second segment is the end of the address, with no slash after it, and is masked all
        // the same.
        QTest::newRow("each occurrence once") << "https://cdn.example.org/k/one/a/k/two"
                                              << "cdn.example.org"
                                              << "https://cdn.example.org/k/…/a/k/…";
        QTest::newRow("\"/k/\" at the end has no segment") << "https://cdn.example.org/k/"
                                                           << "cdn.example.org"
                                                           << "https://cdn.example.org/k/";
        // The name and the location are worked out separately: the missing host changes the name,
        // while the path is still shown and masked.
        QTest::newRow("no host: the FTP host names it") << "/videos/k/abc"
                                                        << "ftp.example.org"
                                                        << "/videos/k/…";
        // The space makes the host invalid, so no host can be read from the address. The location
        // still shows the text exactly as it was entered.
        QTest::newRow("not a URL: the FTP host names it") << "http://exa mple.org/"
                                                          << "ftp.example.org"
                                                          << "http://exa mple.org/";
        // The name is the ASCII form of the host, while the location keeps the letters as typed.
        QTest::newRow("host in its encoded form") << "https://bücher.example/tv"
                                                  << "xn--bcher-kva.example"
                                                  << "https://bücher.example/tv";
    }
    void webCardNameAndLocation()
    {
        QFETCH(QString, publicURL);
        QFETCH(QString, name);
        QFETCH(QString, location);
        const FtpSettings ftp = webLibrary(publicURL);
        QCOMPARE(HomeContent::webHost(ftp), name);
        QCOMPARE(HomeContent::webLocation(ftp), location);
        // Goes through compute() as well, to show that an address without a readable host still
        // gives a card and is not treated as a missing web library.
        const HomeContent content =
            HomeContent::compute(inputs(Status::stopped(), false, true), {});
        QVERIFY(content.web.has_value());
    }

    void webLocationFallsBackToTheFtpHost()
    {
        FtpSettings ftp = webLibrary(QString());
        // A host with a "/k/" part is unusual, but it shows the order of the steps: the fallback
        // is chosen first and the masking is applied to its result.
        ftp.host = QStringLiteral("ftp.example.org/k/nothing");
        QCOMPARE(HomeContent::webLocation(ftp), QStringLiteral("ftp.example.org/k/…"));
    }

    // The statistics on the cards and the two rows of the folder group.
    void statistics_data()
    {
        // In the three text columns an empty string stands for a row that is not shown.
        QTest::addColumn<HomeStats>("stats");
        QTest::addColumn<QString>("conversion");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("originals");

        HomeStats converting;
        // The figures are the finished videos, the total and the percentage. The percentage is
        // taken as given: 3 of 10 would be 30%, but 45% is expected, since a video in progress
        // counts too.
        converting.converting = HomeStats::Converting{3, 10, 45};
        converting.originals = HomeStats::Originals{4, 1000};
        QTest::newRow("a conversion hides the originals")
            << converting << "Converting for Apple TV · 3 of 10 done"
            << "45%" << QString();

        HomeStats one;
        // Sizes are decimal: 1234567890 bytes divided by 1000³ give 1.2 GB, where powers of 1024
        // would give 1.1. The count of 1 takes the singular, "1 file".
        one.originals = HomeStats::Originals{1, 1234567890};
        QTest::newRow("one original, decimal size")
            << one << QString() << QString() << "Originals kept: 1 file · 1.2 GB";
        HomeStats many;
        many.originals = HomeStats::Originals{12, 532000};
        QTest::newRow("several originals")
            << many << QString() << QString() << "Originals kept: 12 files · 532.0 kB";
        HomeStats noFiles;
        // The count of files decides whether there is a row; the 4096 bytes do not bring it back.
        noFiles.originals = HomeStats::Originals{0, 4096};
        QTest::newRow("no files: no row") << noFiles << QString() << QString() << QString();
    }
    void statistics()
    {
        QFETCH(HomeStats, stats);
        QFETCH(QString, conversion);
        QFETCH(QString, percent);
        QFETCH(QString, originals);
        const HomeContent content =
            HomeContent::compute(inputs(Status::running(), true, false), stats);
        // A missing row is turned into an empty string, so one comparison checks both that the row
        // is there and what it says.
        QCOMPARE(content.conversion ? content.conversion->title : QString(), conversion);
        QCOMPARE(content.conversion ? content.conversion->percentText : QString(), percent);
        QCOMPARE(content.originals ? content.originals->title : QString(), originals);
    }

    // Goes through three cases on the same statistics: a conversion on a named computer, one by
    // another server on this computer, and a batch of this server's own.
    void convertingElsewhere()
    {
        HomeStats stats;
        stats.convertingElsewhere = QStringLiteral("living-room");
        stats.originals = HomeStats::Originals{2, 1000};
        HomeContent content = HomeContent::compute(inputs(Status::running(), true, false), stats);
        QCOMPARE(content.convertingElsewhere,
                 QStringLiteral("The computer “living-room” is converting videos in this folder. "
                                "This server converts once it has finished."));
        // A conversion elsewhere leaves the originals in place; only this server's own batch hides
        // them.
        QVERIFY(content.originals);
        // The optional still holds a value, an empty name, and that means another server on the
        // same computer. Resetting it instead would mean that nobody else is converting.
        stats.convertingElsewhere = QString();
        content = HomeContent::compute(inputs(Status::running(), true, false), stats);
        QVERIFY(content.convertingElsewhere->startsWith(
            QStringLiteral("Another Telvane server on this computer is converting")));
        // This server's own batch is what the folder group shows then.
        stats.converting = HomeStats::Converting{1, 2, 50};
        // The statistics now hold all three at once: the conversion elsewhere, the originals and
        // the batch. The batch wins over both of the others.
        content = HomeContent::compute(inputs(Status::running(), true, false), stats);
        QVERIFY(!content.convertingElsewhere && content.conversion && !content.originals);
    }

    void statisticsLinesOnTheCards()
    {
        HomeStats stats;
        stats.folderStats = QStringLiteral("12 videos · 3 channels");
        stats.webStats = QStringLiteral("5 channels");
        // 250 is out of range on purpose. The text shows it as read, while the value for the bar
        // is limited to 100.
        stats.converting = HomeStats::Converting{0, 2, 250};
        const HomeContent content =
            HomeContent::compute(inputs(Status::running(), true, true), stats);
        // The two lines reach their cards unchanged, each on its own source. Different texts are
        // used so that an exchange of the two would be noticed.
        QCOMPARE(content.folder->card.stats, stats.folderStats);
        QCOMPARE(content.web->card.stats, stats.webStats);
        // A figure out of range still shows as read, and the bar stays within its bounds.
        QCOMPARE(content.conversion->percentText, QStringLiteral("250%"));
        QCOMPARE(content.conversion->percent, 100);

        // Without a folder there is no folder group, so no rows either.
        const HomeContent webOnly =
            HomeContent::compute(inputs(Status::running(), false, true), stats);
        // The same statistics still contain the batch, so it is the missing folder that removes
        // the row.
        QVERIFY(!webOnly.conversion && !webOnly.originals);
    }
};

// A QCoreApplication is enough, because values are computed here and no widget is created. A test
// that builds a widget would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(HomeContentTest)
#include "tst_HomeContent.moc"
