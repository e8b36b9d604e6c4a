/*
 * Checks which command is chosen to mount a share again. The fstab text is parsed once in
 * initTestCase, and the rows then match URLs against those entries: an entry that ordinary users
 * may mount gives a mount command with its mount point, otherwise gio gets the URL, and with
 * neither there is no command. Nothing is executed, so neither program has to be installed.
 */
#include "platform/RemountCommand.h"

#include <QTemporaryDir>
#include <QTest>

using namespace telvane;

namespace {

// The comment line is skipped, which leaves seven entries with the root filesystem at index 0. The
// checks in initTestCase use these indexes, so a new line belongs at the end, and the size check
// changes with it.
const QByteArray kFstab = "# <file system> <mount point> <type> <options> <dump> <pass>\n"
                          "UUID=1234-abcd / ext4 errors=remount-ro 0 1\n"
                          "//nas/Films /mnt/films cifs noauto,user,credentials=/etc/nas 0 0\n"
                          "//nas/My\\040Films /mnt/my\\040films cifs noauto,users 0 0\n"
                          "//nas/Private /mnt/private cifs noauto 0 0\n"
                          "nas:/export/video/ /mnt/video nfs noauto,user 0 0\n"
                          "me@box:/srv /mnt/box fuse.sshfs noauto,user,_netdev 0 0\n"
                          "//nas/Odd odd cifs user 0 0\n";

const QString kMount = QStringLiteral("/usr/bin/mount");
const QString kGio = QStringLiteral("/usr/bin/gio");

} // namespace

class TestRemountCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<FstabEntry> m_fstab;

private slots:
    void initTestCase()
    {
        QFile file(m_dir.filePath(QStringLiteral("fstab")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kFstab);
        file.close();
        m_fstab = readFstab(file.fileName());
        QCOMPARE(m_fstab.size(), 7);
        QCOMPARE(m_fstab[2].mountPoint, QStringLiteral("/mnt/my films"));
        // Either "user" or "users" lets ordinary users mount. Entry 3 has only "noauto" and entry
        // 0 has neither, so both stay closed to them.
        QVERIFY(m_fstab[1].usersMayMount);
        QVERIFY(!m_fstab[3].usersMayMount);
        QVERIFY(!m_fstab[0].usersMayMount);
    }

    void choosesTheCommand_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("hasMount");
        QTest::addColumn<bool>("hasGio");
        QTest::addColumn<QStringList>("command"); // program then arguments; empty: the desktop

        const QStringList gioFilms{kGio, "mount", "smb://nas/Films"};
        QTest::newRow("user-mountable cifs")
            << "smb://nas/Films" << true << true << QStringList{kMount, "/mnt/films"};
        // The space is \040 in fstab and plain in the URL, so the match needs both decoded. The
        // mount point is one argument and needs no shell quoting.
        QTest::newRow("escaped name and mount point")
            << "smb://nas/My Films" << true << true << QStringList{kMount, "/mnt/my films"};
        // The entry ends in "video/" and the URL in "video"; they must still match, as there is no
        // gio to fall back on.
        QTest::newRow("nfs, trailing slash in fstab")
            << "nfs://nas/export/video" << true << false << QStringList{kMount, "/mnt/video"};
        QTest::newRow("sshfs") << "sftp://me@box/srv" << true << true
                               << QStringList{kMount, "/mnt/box"};
        QTest::newRow("root-only entry goes to gio")
            << "smb://nas/Private" << true << true
            << QStringList{kGio, "mount", "smb://nas/Private"};
        QTest::newRow("not in fstab") << "smb://other/Films" << true << true
                                      << QStringList{kGio, "mount", "smb://other/Films"};
        // The entry for //nas/Films names no user, so a URL that carries one is not matched to it
        // and keeps its user on the way to gio.
        QTest::newRow("GVfs share with user") << "smb://me@nas/Films" << true << true
                                              << QStringList{kGio, "mount", "smb://me@nas/Films"};
        QTest::newRow("gio gets an encoded URI")
            << "smb://other/My Films" << true << true
            << QStringList{kGio, "mount", "smb://other/My%20Films"};
        QTest::newRow("no mount program") << "smb://nas/Films" << false << true << gioFilms;
        // The entry has the "user" option and the right source, but its mount point "odd" isn't
        // absolute, so it is passed over.
        QTest::newRow("relative mount point is never passed")
            << "smb://nas/Odd" << true << true << QStringList{kGio, "mount", "smb://nas/Odd"};
        QTest::newRow("nothing installed")
            << "smb://other/Films" << false << false << QStringList{};
    }

    void choosesTheCommand()
    {
        QFETCH(QString, url);
        QFETCH(bool, hasMount);
        QFETCH(bool, hasGio);
        QFETCH(QStringList, command);
        // An empty program path stands for a program that isn't installed.
        const std::optional<RemountCommand> chosen = remountCommand(
            QUrl(url), m_fstab, hasMount ? kMount : QString(), hasGio ? kGio : QString());
        if (command.isEmpty()) {
            QVERIFY(!chosen);
            return;
        }
        QVERIFY(chosen);
        QCOMPARE(QStringList{chosen->program} + chosen->arguments, command);
    }

    void missingFstabIsEmpty()
    {
        QVERIFY(readFstab(m_dir.filePath(QStringLiteral("missing"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRemountCommand)
#include "tst_RemountCommand.moc"
