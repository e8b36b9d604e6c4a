/*
 * Checks the parser for mountinfo tables and the search for the mount that holds a path. The
 * tables are written to a temporary file, so the results don't depend on the mounts of the
 * machine. The search cases go through readMountTable as well, so a parser error can make them
 * fail too.
 */
#include "platform/MountTable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace telvane;

class TestMountTable : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Truncating lets each data row replace the table of the row before. The QFile closes on
    // return, so the content is on disk before the caller reads the path. A failed open gives an
    // empty path.
    QString writeMountinfo(const QByteArray& lines)
    {
        QFile file(m_dir.filePath(QStringLiteral("mountinfo")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(lines);
        return file.fileName();
    }

private slots:
    void parsesAndDecodes()
    {
        const QString path = writeMountinfo(
            "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
            "30 22 0:45 / /media/me/My\\040Films rw - cifs //nas/My\\040Films rw,vers=3.0\n"
            "31 22 0:5 / /proc rw - proc proc rw\n");
        const QList<MountEntry> table = readMountTable(path);
        QCOMPARE(table.size(), 3);
        // Entries keep the order of the file. The octal escape \040 must come out as a space in
        // both the mount point and the source.
        QCOMPARE(table[1].id, 30);
        QCOMPARE(table[1].parentId, 22);
        QCOMPARE(table[1].mountPoint, QStringLiteral("/media/me/My Films"));
        QCOMPARE(table[1].source, QStringLiteral("//nas/My Films"));
        QCOMPARE(table[1].fsType, QStringLiteral("cifs"));
        QVERIFY(table[1].isNetwork);
        QVERIFY(!table[0].isNetwork);
        QVERIFY(table[2].isPseudo);
        QCOMPARE(table[0].major, 8u);
        QCOMPARE(table[0].minor, 1u);
    }

    void unreadableFileIsEmpty()
    {
        QVERIFY(readMountTable(m_dir.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void mountHoldingMatchesWholeComponents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mountPoint");
        QTest::newRow("root") << "/home/me/Videos" << "/";
        QTest::newRow("exact") << "/media/usb" << "/media/usb";
        QTest::newRow("inside") << "/media/usb/Films/a" << "/media/usb";
        // "/media/usb" is a string prefix of "/media/usb2/x" but ends in the middle of a
        // component, so the root mount holds the path.
        QTest::newRow("prefix is not a component") << "/media/usb2/x" << "/";
        QTest::newRow("later mount hides earlier") << "/mnt/share/x" << "/mnt/share";
    }

    void mountHoldingMatchesWholeComponents()
    {
        QFETCH(QString, path);
        QFETCH(QString, mountPoint);
        const QString info = writeMountinfo(
            "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
            "40 22 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n"
            "41 22 8:33 / /mnt/share rw - ext4 /dev/sdc1 rw\n"
            "42 41 0:50 / /mnt/share rw - nfs nas:/export rw\n");
        const QList<MountEntry> table = readMountTable(info);
        const MountEntry* holder = mountHolding(table, path);
        QVERIFY(holder);
        QCOMPARE(holder->mountPoint, mountPoint);
        // Mounts 41 and 42 share this mount point, so the path alone can't tell them apart. 42 has
        // 41 as its parent and lies on top of it, which makes it the one a path reaches.
        if (mountPoint == QLatin1String("/mnt/share"))
            QCOMPARE(holder->id, 42);
    }
};

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_MountTable.moc"
