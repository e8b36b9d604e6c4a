// local/config.json and local/originals.json in the media server's data directory.
#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace telvane;
using namespace telvane::test;

namespace {

// A missing or unreadable file gives the same empty result as an empty one; tests that care about
// the difference ask QFile::exists().
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, since a fresh home need not have them. The file is closed, and
// so flushed, on return, which lets the caller read it back at once. A failed QVERIFY leaves only
// this helper: the test is marked failed but its caller goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Invalid JSON, an array or a missing file all come back as an empty object, so comparing with a
// filled object also proves that the file exists and parses.
QJsonObject readJson(const QString& path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// Gives 0 when the file cannot be examined.
ino_t inode(const QString& path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Works on real files in a fresh home for each test, with the settings model on one side and the
// test playing the server on the other. Where a test writes the file matters: before make() it
// exercises construction, after make() it exercises a later assignment, sync or read.
class TestServerDataFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsHome> m_home;
    // Handed to the settings by address. As a member it outlives the settings object local to each
    // test, and init() assigns a new value in place, so the address stays the same.
    FakeVolumes m_volumes;

    // Worked out on each call because init() replaces the home, and with it the path, before every
    // test.
    QString dataDir() const { return m_home->home().dataHome() + "/Telvane Server/data"; }
    QString configFile() const { return dataDir() + "/local/config.json"; }
    QString originalsFile() const { return dataDir() + "/local/originals.json"; }

    std::unique_ptr<AppSettings> make()
    {
        SettingsPlatform platform;
        platform.volumes = &m_volumes;
        return std::make_unique<AppSettings>(platform);
    }
    void setPreferenceRoot(const QString& root)
    {
        // The temporary QSettings is destroyed at the end of this statement, which writes the
        // value out before make() constructs the settings that read it.
        QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
            .setValue("tl_mediaRoot", root);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<SettingsHome>();
        m_volumes = FakeVolumes();
    }
    void cleanup() { m_home.reset(); }

    void fileRootWinsAtConstruction()
    {
        // The two roots differ on purpose. The file must win, the preference must be overwritten
        // to match it, and the unrelated port must survive.
        setPreferenceRoot("/old/videos");
        writeBytes(configFile(), R"({"mediaRoot": "/server/videos", "port": 9})");
        const auto settings = make();
        QCOMPARE(settings->mediaRoot(), QStringLiteral("/server/videos"));
        QCOMPARE(m_home->preference("tl_mediaRoot").toString(), QStringLiteral("/server/videos"));
        QCOMPARE(readJson(configFile()).value("port").toInt(), 9);
    }

    void missingFileIsWrittenFromThePreference()
    {
        setPreferenceRoot("/home/me/Videos");
        const auto settings = make();
        QCOMPARE(settings->mediaRoot(), QStringLiteral("/home/me/Videos"));
        const QJsonObject written = readJson(configFile());
        // The covers folder is written as an explicit null, not left out, when nothing has set it.
        QCOMPARE(written, (QJsonObject{{"mediaRoot", "/home/me/Videos"},
                                       {"coversFolder", QJsonValue::Null}}));
    }

    void assigningKeepsTheServersMembers_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QJsonObject>("after");
        const QJsonValue null = QJsonValue::Null;
        QTest::newRow("older root and a member of the server's")
            << QByteArray(R"({"mediaRoot":"/old","libraryName":"Den"})")
            << QJsonObject{{"mediaRoot", "/new"}, {"libraryName", "Den"}, {"coversFolder", null}};
        QTest::newRow("covers folder set")
            << QByteArray(R"({"mediaRoot":"/old","coversFolder":"/covers"})")
            << QJsonObject{{"mediaRoot", "/new"}, {"coversFolder", "/covers"}};
        // A covers folder that is present stays as it is, whatever its type; null is filled in
        // only where the member is absent.
        QTest::newRow("covers folder not a string")
            << QByteArray(R"({"coversFolder":false})")
            << QJsonObject{{"mediaRoot", "/new"}, {"coversFolder", false}};
        // Content that does not parse to an object has no members to keep, so the assignment
        // starts a new object.
        QTest::newRow("not JSON") << QByteArray("{mediaRoot: /old")
                                  << QJsonObject{{"mediaRoot", "/new"}, {"coversFolder", null}};
        QTest::newRow("not an object")
            << QByteArray(R"(["/old"])")
            << QJsonObject{{"mediaRoot", "/new"}, {"coversFolder", null}};
    }
    void assigningKeepsTheServersMembers()
    {
        QFETCH(QByteArray, before);
        QFETCH(QJsonObject, after);
        // The settings exist before the file does, so construction cannot have seen these members.
        // They survive only if the assignment reads the file again before writing.
        const auto settings = make();
        writeBytes(configFile(), before);
        settings->setMediaRoot(QStringLiteral("/new"));
        QCOMPARE(readJson(configFile()), after);
    }

    void filesAreWrittenSortedPrettyAndAtomically()
    {
        const auto settings = make();
        writeBytes(configFile(), R"({"zebra":1,"alpha":2})");
        // Taken after the test's own write, so a different number later can come only from the
        // assignment.
        const ino_t before = inode(configFile());
        settings->setMediaRoot(QStringLiteral("/v"));
        const QByteArray config = readBytes(configFile());
        // Replaced by a new file, never rewritten in place where the server could read half.
        QVERIFY(inode(configFile()) != before);
        QVERIFY(config.contains("\n    \"alpha\": 2,\n"));
        // indexOf() gives -1 for a missing key. A -1 in first place fails the check on first(),
        // and one further on breaks the sorting, so this line also proves that all four keys are
        // there.
        const QList<qsizetype> order = {config.indexOf("alpha"), config.indexOf("coversFolder"),
                                        config.indexOf("mediaRoot"), config.indexOf("zebra")};
        QVERIFY(std::is_sorted(order.begin(), order.end()) && order.first() > 0);

        settings->setOriginalsMode("trash");
        // Compares the whole text: sorted keys, four-space indent and a final newline. Setting the
        // mode also records "chosen" as true.
        QCOMPARE(readBytes(originalsFile()), QByteArray("{\n    \"chosen\": true,\n"
                                                        "    \"mode\": \"trash\"\n}\n"));
        QVERIFY(!settings->keepOriginals());
        // The older yes-or-no preference follows the mode, and is stored as text.
        QCOMPARE(m_home->preference("tl_keepOriginals").toString(), QStringLiteral("false"));
        QCOMPARE(settings->originalsMode(), QStringLiteral("trash"));
    }

    void removingTheFolderDeletesTheFile()
    {
        const auto settings = make();
        settings->setMediaRoot(QStringLiteral("/v"));
        QVERIFY(QFile::exists(configFile()));
        // No root means no file at all, rather than a file with a null root, and the preference
        // goes with it.
        settings->setMediaRoot(std::nullopt);
        QVERIFY(!QFile::exists(configFile()));
        QVERIFY(!m_home->preference("tl_mediaRoot").isValid());
    }

    void syncIgnoresAFileWithoutRoot_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty root") << QByteArray(R"({"mediaRoot":""})");
        QTest::newRow("number") << QByteArray(R"({"mediaRoot":5})");
        QTest::newRow("not JSON") << QByteArray("nope");
        // An empty array stands for the absence of a file; the test then removes the one that
        // setMediaRoot() has written.
        QTest::newRow("no file") << QByteArray();
    }
    void syncIgnoresAFileWithoutRoot()
    {
        QFETCH(QByteArray, file);
        const auto settings = make();
        settings->setMediaRoot(QStringLiteral("/mine"));
        if (file.isEmpty())
            QFile::remove(configFile());
        else
            writeBytes(configFile(), file);
        settings->syncFromServerConfig();
        QCOMPARE(settings->mediaRoot(), QStringLiteral("/mine"));
        QCOMPARE(m_home->preference("tl_mediaRoot").toString(), QStringLiteral("/mine"));
    }

    void syncAdoptsTheServersRoot()
    {
        // Only the server's folder is online, so the status going from offline to online shows
        // that the sync checks the adopted root anew.
        m_volumes.online = {QStringLiteral("/server/videos")};
        const auto settings = make();
        settings->setMediaRoot(QStringLiteral("/mine"));
        QVERIFY(!settings->folderOnline());
        writeBytes(configFile(), R"({"mediaRoot":"/server/videos","coversFolder":"/c"})");
        settings->syncFromServerConfig();
        QCOMPARE(settings->mediaRoot(), QStringLiteral("/server/videos"));
        QCOMPARE(m_home->preference("tl_mediaRoot").toString(), QStringLiteral("/server/videos"));
        QVERIFY(settings->folderOnline());
        // Adopting the root must leave the server's file with the same content, covers folder
        // included.
        QCOMPARE(readJson(configFile()),
                 (QJsonObject{{"mediaRoot", "/server/videos"}, {"coversFolder", "/c"}}));
    }

    void originalsModeFallsBackToKeepOriginals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("keepOriginals");
        QTest::addColumn<QString>("mode");
        // In the rows with a valid mode the preference says the opposite, so the expected answer
        // can come only from the file. In the others the preference decides: "shred" gives "keep"
        // when it is true and "trash" when it is false.
        QTest::newRow("keep in file") << QByteArray(R"({"mode":"keep"})") << false << "keep";
        QTest::newRow("trash in file") << QByteArray(R"({"mode":"trash"})") << true << "trash";
        QTest::newRow("other text, keep") << QByteArray(R"({"mode":"shred"})") << true << "keep";
        QTest::newRow("other text, trash") << QByteArray(R"({"mode":"shred"})") << false << "trash";
        QTest::newRow("not a string") << QByteArray(R"({"mode":1})") << false << "trash";
        QTest::newRow("not JSON") << QByteArray("keep") << false << "trash";
        QTest::newRow("no file") << QByteArray() << true << "keep";
    }
    void originalsModeFallsBackToKeepOriginals()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, keepOriginals);
        QFETCH(QString, mode);
        const auto settings = make();
        settings->setKeepOriginals(keepOriginals);
        // Written after the preference is set and with the settings already built, so
        // originalsMode() has to take account of a file that appeared later.
        if (!file.isEmpty())
            writeBytes(originalsFile(), file);
        QCOMPARE(settings->originalsMode(), mode);
    }
};

QTEST_GUILESS_MAIN(TestServerDataFiles)
#include "tst_ServerDataFiles.moc"
