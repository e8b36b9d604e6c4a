#include "library/WriteTest.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using telvane::test::mountsUnavailableReason;
using telvane::test::runCommand;

namespace {

// Every path below `root` with its contents, hidden entries included.
QStringList snapshot(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray content =
            it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : "<dir>";
        entries.append(path.mid(root.size()) + QLatin1Char('=') + QString::fromUtf8(content));
    }
    entries.sort();
    return entries;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestWriteTest : public QObject
{
    Q_OBJECT

private:
    // A tmpfs on a fresh folder; the test runs in a mount namespace of its own, so the mount
    // goes with it.
    bool mountTmpfs(const QString& at, const QString& options)
    {
        return runCommand(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           options, QStringLiteral("tmpfs"), at}) == 0;
    }

private slots:
    void writableFolderIsLeftAsItWas()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("film.mp4")), "video"));
        const QStringList before = snapshot(dir.path());
        QVERIFY(SetupView::canSaveData(dir.path()));
        QCOMPARE(snapshot(dir.path()), before);
    }

    void existingDataFolderIsUntouched()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral(".telvane/channels")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral(".telvane/catalog.json")), "{\"a\":1}"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral(".telvane/channels/1.json")), "[]"));
        const QStringList before = snapshot(dir.path());
        QVERIFY(SetupView::canSaveData(dir.path()));
        QCOMPARE(snapshot(dir.path()), before);
    }

    void dataFolderThatIsAFileFails()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral(".telvane")), "not a folder"));
        const QStringList before = snapshot(dir.path());
        QVERIFY(!SetupView::canSaveData(dir.path()));
        QCOMPARE(snapshot(dir.path()), before);
    }

    // A folder that has gone away (an unplugged drive's mount point) is not made again.
    void missingFolderFailsWithoutCreatingIt()
    {
        QTemporaryDir dir;
        const QString gone = dir.filePath(QStringLiteral("Drive/Films"));
        QVERIFY(!SetupView::canSaveData(gone));
        QVERIFY(snapshot(dir.path()).isEmpty());
    }

    // Root writes through any permission bits; a read-only mount stops it.
    void readOnlyFolderFailsAndLeavesNothing()
    {
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
        QTemporaryDir dir;
        QVERIFY(mountTmpfs(dir.path(), QStringLiteral("size=1m")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("film.mp4")), "video"));
        QCOMPARE(runCommand(QStringLiteral("mount"),
                            {QStringLiteral("-o"), QStringLiteral("remount,ro"), dir.path()}),
                 0);
        QVERIFY(!writeFile(dir.filePath(QStringLiteral("check")), "x"));
        const QStringList before = snapshot(dir.path());
        QVERIFY(!SetupView::canSaveData(dir.path()));
        QCOMPARE(snapshot(dir.path()), before);
        runCommand(QStringLiteral("umount"), {dir.path()});
    }

    // A filesystem with room for one more inode: the data folder is made, the probe is not,
    // and the folder the test made is removed again.
    void failedProbeRemovesTheFolderItMade()
    {
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
        QTemporaryDir dir;
        QVERIFY(mountTmpfs(dir.path(), QStringLiteral("size=1m,nr_inodes=2")));
        QVERIFY(!SetupView::canSaveData(dir.path()));
        QVERIFY(snapshot(dir.path()).isEmpty());
        runCommand(QStringLiteral("umount"), {dir.path()});
    }
};

QTEST_GUILESS_MAIN(TestWriteTest)
#include "tst_WriteTest.moc"
