/*
 * Checks the URL from which the share behind a folder can be mounted again. One group of cases
 * finds the folder's mount in a written mountinfo table and turns its filesystem type and source
 * into a URL. The other takes the URL from the name of a GVfs share folder, without an entry in
 * the table. The stat is replaced throughout, so no share, server or folder has to exist, and each
 * case decides whether a mount ID is reported.
 */
#include "platform/MountVolumeLookup.h"

#include <QTemporaryDir>
#include <QTest>

using namespace telvane;

namespace {

// Mount IDs 20.. as a real table would have them; the folders need not exist, because the stat
// is replaced by one that reports the mount ID the case asks for.
const QByteArray kMountinfo =
    "20 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "21 20 0:30 / /tmp rw - tmpfs tmpfs rw\n"
    "22 20 0:40 / /mnt/films rw - cifs //nas/Films rw,vers=3.0\n"
    "23 20 0:41 / /mnt/My\\040Films rw - smb3 //nas/My\\040Films rw\n"
    "24 20 0:42 / /mnt/export rw - nfs nas.local:/export/video rw\n"
    "25 20 0:43 / /mnt/export4 rw - nfs4 [fe80::1]:/ rw\n"
    "26 20 0:44 / /mnt/ssh rw - fuse.sshfs me@box:/srv/media rw,user_id=0\n"
    "27 20 8:17 / /media/usb rw - ext4 /dev/sdb1 rw\n"
    "28 27 0:45 / /media/usb/share rw - nfs nas:/deep rw\n"
    "29 20 0:46 / /mnt/films2 rw - cifs \\\\nas\\Other rw\n";

} // namespace

class TestRemountUrl : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_mountinfo;
    QString m_gvfs;

    // Without an argument the stat reports no mount ID and the path decides which mount holds the
    // folder. With one, that ID is offered as the kernel's answer. The folder always counts as an
    // existing directory.
    MountVolumeLookup lookup(std::optional<int> reportedMountId = std::nullopt)
    {
        MountVolumeLookupOptions options;
        options.mountinfoPath = m_mountinfo;
        options.gvfsRoot = m_gvfs;
        options.stat = [reportedMountId](const QString&) {
            return PathStatus{true, true, reportedMountId};
        };
        return MountVolumeLookup(std::move(options));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mountinfo = m_dir.filePath(QStringLiteral("mountinfo"));
        // The file is local, so it is closed and its content written out when this function
        // returns, before the first case reads it.
        QFile file(m_mountinfo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kMountinfo);
        // Only the path is made up, the folder is never created: the cases need it just as a
        // prefix in front of the share names.
        m_gvfs = m_dir.filePath(QStringLiteral("run/gvfs"));
    }

    void mountsGiveTheirUrls_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("url"); // empty: none

        QTest::newRow("ext4 root") << "/home/me/Videos"
                                   << "";
        QTest::newRow("tmpfs") << "/tmp/videos"
                               << "";
        QTest::newRow("cifs") << "/mnt/films"
                              << "smb://nas/Films";
        // The URL names what has to be mounted, which is the whole share, so "Kids/2024" is
        // dropped.
        QTest::newRow("cifs, folder inside keeps no sub path") << "/mnt/films/Kids/2024"
                                                               << "smb://nas/Films";
        // The table holds \\nas\Other here, the Windows spelling of a share, which must give the
        // same form of URL as //nas/Other.
        QTest::newRow("cifs, backslashes") << "/mnt/films2"
                                           << "smb://nas/Other";
        // QUrl::toString() shows an encoded space as a plain one, hence no %20 in the expected
        // text.
        QTest::newRow("smb3, escaped space") << "/mnt/My Films/x"
                                             << "smb://nas/My Films";
        QTest::newRow("nfs") << "/mnt/export/a"
                             << "nfs://nas.local/export/video";
        // The source is "[fe80::1]:/", so the colon between host and path is the one after the
        // bracket, not the first. The scheme is nfs for version 4 too.
        QTest::newRow("nfs4 on IPv6") << "/mnt/export4"
                                      << "nfs://[fe80::1]/";
        QTest::newRow("sshfs") << "/mnt/ssh/tv"
                               << "sftp://me@box/srv/media";
        // Neither /mnt/films nor /mnt/films2 matches a whole component here, so the ext4 root
        // holds the path and there is no URL.
        QTest::newRow("prefix is not a component") << "/mnt/films22/x"
                                                   << "";
        // Mounts 27 and 28 both contain this path. The deeper one holds it, so the result is the
        // NFS share and not the local drive.
        QTest::newRow("nested mount wins") << "/media/usb/share/a"
                                           << "nfs://nas/deep";
        QTest::newRow("outer mount of the nested one") << "/media/usb/sharex"
                                                       << "";
        // Cleaned up, the path is /mnt/films/a. Matched as written, it would fall under /mnt/ssh
        // and give the sftp URL.
        QTest::newRow("dot-dot resolved by text") << "/mnt/ssh/../films/a"
                                                  << "smb://nas/Films";
    }

    void mountsGiveTheirUrls()
    {
        QFETCH(QString, folder);
        QFETCH(QString, url);
        const std::optional<QUrl> found = lookup().remountUrl(folder);
        if (url.isEmpty()) {
            // The message tests the optional itself, because the macro may evaluate it even when
            // the check passes and there is no URL to print.
            QVERIFY2(!found, qPrintable(found ? found->toString() : QString()));
        } else {
            QVERIFY(found);
            QCOMPARE(found->toString(), url);
        }
    }

    // A folder reached through a symlink: the kernel's mount ID names the share, where the path
    // alone would point at the local drive.
    void mountIdFromTheKernelWins()
    {
        // ID 24 is the NFS export, while the path by itself lies on the ext4 root and would give
        // no URL.
        QCOMPARE(lookup(24).remountUrl(QStringLiteral("/home/me/link-to-share"))->toString(),
                 QStringLiteral("nfs://nas.local/export/video"));
        // The reverse: ID 27 is a local ext4 drive, so there is no URL although the path lies
        // below the cifs mount.
        QVERIFY(!lookup(27).remountUrl(QStringLiteral("/mnt/films/a")));
        // An ID the table does not know falls back to the path.
        QCOMPARE(lookup(999).remountUrl(QStringLiteral("/mnt/films"))->toString(),
                 QStringLiteral("smb://nas/Films"));
    }

    void gvfsSharesGiveTheirUrls_data()
    {
        QTest::addColumn<QString>("share");
        QTest::addColumn<QString>("url");

        QTest::newRow("smb") << "smb-share:server=nas,share=films,user=me"
                             << "smb://me@nas/films";
        // The encoded @ in the user has to stay %40 in the URL, since a bare one would look like
        // the end of the user part. The space in the share name is shown decoded.
        QTest::newRow("smb, keys in any order, decoded")
            << "smb-share:share=my%20films,server=nas.local,user=j%40doe"
            << "smb://j%40doe@nas.local/my films";
        // The domain goes in front of the user, separated by a semicolon.
        QTest::newRow("smb with domain") << "smb-share:domain=HOME,server=nas,share=tv,user=me"
                                         << "smb://HOME;me@nas/tv";
        QTest::newRow("smb without user") << "smb-share:server=nas,share=tv"
                                          << "smb://nas/tv";
        QTest::newRow("sftp") << "sftp:host=box,user=me"
                              << "sftp://me@box/";
        QTest::newRow("sftp with port") << "sftp:host=box,port=2222,user=me"
                                        << "sftp://me@box:2222/";
        // The prefix is one encoded value, and its %2F become the slashes of the URL's path. The
        // ssl key picks the scheme: false gives dav, true gives davs as in the next row.
        QTest::newRow("dav") << "dav:host=cloud,ssl=false,user=me,prefix=%2Fremote.php%2Fdav"
                             << "dav://me@cloud/remote.php/dav";
        QTest::newRow("dav over ssl") << "dav:host=cloud,ssl=true,user=me"
                                      << "davs://me@cloud/";
        QTest::newRow("davs") << "davs:host=cloud"
                              << "davs://cloud/";
        QTest::newRow("afp") << "afp-volume:host=mac,user=me,volume=Media"
                             << "afp://me@mac/Media";
        QTest::newRow("nfs") << "nfs:host=nas,prefix=%2Fexport"
                             << "nfs://nas/export";
        QTest::newRow("unknown kind") << "mtp:host=phone"
                                      << "";
        // The share is a required part of an SMB URL, so a server alone gives none.
        QTest::newRow("smb without share") << "smb-share:server=nas"
                                           << "";
        QTest::newRow("no kind") << "films"
                                 << "";
    }

    void gvfsSharesGiveTheirUrls()
    {
        QFETCH(QString, share);
        QFETCH(QString, url);
        const MountVolumeLookup volumes = lookup();
        // The share's own folder and one two levels below it must give the same URL, so the part
        // after the share name is ignored.
        for (const QString& folder : {m_gvfs + QLatin1Char('/') + share,
                                      m_gvfs + QLatin1Char('/') + share + QStringLiteral("/a/b")}) {
            const std::optional<QUrl> found = volumes.remountUrl(folder);
            if (url.isEmpty()) {
                QVERIFY(!found);
            } else {
                QVERIFY2(found, qPrintable(folder));
                QCOMPARE(found->toString(), url);
            }
        }
    }

    void unreadableTableGivesNone()
    {
        MountVolumeLookupOptions options;
        options.mountinfoPath = m_dir.filePath(QStringLiteral("missing"));
        // The folder counts as present and no mount ID is known, so the missing table is the only
        // reason for having no URL.
        options.stat = [](const QString&) {
            return PathStatus{true, true, std::nullopt};
        };
        QVERIFY(!MountVolumeLookup(std::move(options)).remountUrl(QStringLiteral("/mnt/films")));
    }
};

QTEST_GUILESS_MAIN(TestRemountUrl)
#include "tst_RemountUrl.moc"
