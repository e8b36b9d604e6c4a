// A preference file that must not be read (a FIFO, a folder, a file far too large) against the
// real file system: the model starts at once with the defaults, keeps the file aside, and saves
// what is set from then on.
#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace telvane;
using namespace telvane::test;

namespace {

// Puts preference and data files that must not be read in the model's way and checks that it
// starts within a second, with defaults or with what the preferences say. Each test lays out the
// files under a SettingsHome first and constructs AppSettings afterwards, because the reading
// under test happens at construction. Further models or a look at the disk then show what was kept
// and what was saved. The stored port 4321 differs from the default 3000, so the port alone tells
// whether a file was read.
const QByteArray kStored = "[General]\ntl_port=4321\n";

// Gives an empty string unless exactly one kept file exists, so a second copy counts as a failure
// too. QDir::System is needed because QDir leaves FIFOs out of a listing without it.
QString keptFile(const QString& preferenceFile)
{
    const QFileInfo info(preferenceFile);
    const QStringList kept = info.dir().entryList(
        {info.fileName() + QStringLiteral(".unreadable-*")}, QDir::AllEntries | QDir::System);
    return kept.size() == 1 ? info.dir().filePath(kept.constFirst()) : QString();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestUnreadablePreferences : public QObject
{
    Q_OBJECT

private slots:
    void notReadButKeptAside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "it is not a regular file";
        QTest::newRow("folder") << "folder"
                                << "it is not a regular file";
        QTest::newRow("20 MB value") << "huge"
                                     << "it is larger than 1 MiB";
    }
    void notReadButKeptAside()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        SettingsHome home;
        const QString path = home.preferenceFile();
        // Only the parent folder is made here; each kind creates the path itself as something
        // different.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The text is well formed and starts with the port, so only its size speaks against it: a
        // model that read it would show 4321.
        const QByteArray huge = kStored + "tl_big=" + QByteArray(20 * 1024 * 1024, 'x') + '\n';
        std::thread writer;
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // A reader of the FIFO would wait for this writer, and then take its settings.
            writer = std::thread([fifo = QFile::encodeName(path)] {
                ::usleep(2000 * 1000);
                // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody reads it.
                // Without the flag this thread would wait for a reader that never comes, and the
                // join below would hang.
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    [[maybe_unused]] const auto written =
                        ::write(fd, kStored.data(), kStored.size());
                    ::close(fd);
                }
            });
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(writeFile(path, huge));
        }

        QElapsedTimer clock;
        clock.start();
        auto settings = std::make_unique<AppSettings>(SettingsPlatform{});
        // Taken before the join, which lasts until the writer's two seconds are over. A model
        // stuck on the FIFO would be freed by the writer and measure about 2000 ms, failing the
        // limit instead of hanging the test.
        const qint64 took = clock.elapsed();
        if (writer.joinable())
            writer.join();
        // The checks start only after the join: a failed one returns from the function, and
        // destroying a thread that is still joinable ends the whole process.
        QVERIFY2(took < 1000, qPrintable(QString::number(took)));
        QCOMPARE(settings->port(), 3000);
        QVERIFY(settings->unreadableStore());
        QCOMPARE(settings->unreadableStore()->path, path);
        QCOMPARE(settings->unreadableStore()->reason, reason);

        // The file is kept as it was, under a name that says why.
        const QString kept = keptFile(path);
        QCOMPARE(settings->unreadableStore()->keptAs, kept);
        QVERIFY(!QFileInfo::exists(path));
        // A FIFO is neither a regular file nor a folder, so both must be false.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(QFileInfo(kept).isFile() || QFileInfo(kept).isDir(), false);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QFileInfo(kept).isDir());
        else
            QCOMPARE(QFileInfo(kept).size(), qint64(huge.size()));
        QCOMPARE(settings->unreadableStore()->body(),
                 QStringLiteral("Its settings file couldn't be read: %1. It was kept as “%2”.")
                     .arg(reason, QFileInfo(kept).fileName()));

        // What is set from now on is saved and read at the next start.
        settings->setPort(3005);
        // The first model must be gone before the next one starts, so that the port can only come
        // from the file.
        settings.reset();
        AppSettings again{SettingsPlatform{}};
        QCOMPARE(again.port(), 3005);
        QVERIFY(!again.unreadableStore());
    }

    void readableFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("exactly 1 MiB") << "limit";
        QTest::newRow("link to a small file") << "link";
    }
    void readableFilesAreRead()
    {
        QFETCH(QString, kind);
        SettingsHome home;
        const QString path = home.preferenceFile();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (kind == QLatin1String("limit")) {
            QByteArray bytes = kStored + "tl_pad=";
            // The text so far is 30 bytes, so 1048576 - 30 - 1 = 1048545 padding characters and
            // the newline make exactly 1 MiB, the largest size still read.
            bytes += QByteArray(1024 * 1024 - bytes.size() - 1, 'x') + '\n';
            QCOMPARE(bytes.size(), 1024 * 1024);
            QVERIFY(writeFile(path, bytes));
        } else {
            // The link itself is no regular file but its target is, and that is what counts. The
            // target's name does not match the pattern keptFile() looks for.
            const QString target = path + QStringLiteral(".real");
            QVERIFY(writeFile(target, kStored));
            QVERIFY(QFile::link(target, path));
        }
        AppSettings settings{SettingsPlatform{}};
        QCOMPARE(settings.port(), 4321);
        QVERIFY(!settings.unreadableStore());
        QVERIFY(keptFile(path).isEmpty());
    }

    void aFileThatCannotBeMovedLeavesTheRunAStoreOfItsOwn()
    {
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
        SettingsHome home;
        const QString path = home.preferenceFile();
        // Renaming a file changes its folder, so it is the folder that is made read-only. The FIFO
        // has to be created before that.
        const QString folder = QFileInfo(path).path();
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // A folder the user cannot change: the FIFO stays where it is.
        QVERIFY(runShell(
            QStringLiteral("mount --bind '%1' '%1' && mount -o remount,ro,bind '%1'").arg(folder)));

        // No writer ever comes here, so a model that opened the FIFO for reading would block for
        // good.
        QElapsedTimer clock;
        clock.start();
        auto settings = std::make_unique<AppSettings>(SettingsPlatform{});
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(settings->port(), 3000);
        QVERIFY(settings->unreadableStore());
        // An empty keptAs tells that the file could not be moved, and body() then ends with a
        // different sentence.
        QVERIFY(settings->unreadableStore()->keptAs.isEmpty());
        QVERIFY(settings->unreadableStore()->body().endsWith(
            QStringLiteral("Settings you change now last until Telvane Server quits.")));
        // A change is written to the run's own store, never through the FIFO.
        settings->setPort(3005);
        // The model goes before the unmount, as a file still open in the folder would keep the
        // mount busy.
        settings.reset();
        QVERIFY(runShell(QStringLiteral("umount '%1'").arg(folder)));
        QVERIFY(QFileInfo::exists(path) && !QFileInfo(path).isFile());
    }

    void dataFilesThatMustNotBeReadReadAsAbsent()
    {
        SettingsHome home;
        QTemporaryDir folder;
        {
            // This model leaves a folder and a mode in the preferences, the only source left once
            // both data files are spoiled.
            AppSettings first{SettingsPlatform{}};
            first.setMediaRoot(folder.path());
            first.setKeepOriginals(false);
        }
        const QString local = home.home().dataHome() + QStringLiteral("/Telvane Server/data/local");
        // mkfifo fails if the name exists, so the file has to go first.
        QFile::remove(local + QStringLiteral("/config.json"));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(local + QStringLiteral("/config.json")).constData(), 0600),
            0);
        // Valid JSON with the opposite mode: had it been read, the mode would be keep instead of
        // trash.
        QVERIFY(writeFile(local + QStringLiteral("/originals.json"),
                          "{\"mode\": \"keep\", \"pad\": \"" + QByteArray(2 * 1024 * 1024, 'x') +
                              "\"}"));

        QElapsedTimer clock;
        clock.start();
        AppSettings settings{SettingsPlatform{}};
        // The sync falls within the timed stretch too, so neither it nor the start may wait on the
        // FIFO.
        settings.syncFromServerConfig();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        // The preference's folder stands, and the mode comes from the preference too.
        QCOMPARE(settings.mediaRoot(), std::optional<QString>(folder.path()));
        QCOMPARE(settings.originalsMode(), QStringLiteral("trash"));
    }
};

QTEST_GUILESS_MAIN(TestUnreadablePreferences)
#include "tst_UnreadablePreferences.moc"
