// The file of secrets of a station without a desktop keyring, on the test's throwaway home.
#include "platform/FileSecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace telvane;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool writeFile(const QString& path, const QByteArray& text, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
           (file.close(), ::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

} // namespace

class TestFileSecretStore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("Telvane/secrets"));
    }

    // Written with a umask that would leave it readable by all, the file is the user's alone,
    // and its values come back whatever characters they hold.
    void savesAndReadsBackAtMode0600()
    {
        const mode_t before = ::umask(0);
        FileSecretStore store(m_path);
        const QString awkward = QStringLiteral("p w\nd=\u00e9 #x");
        QVERIFY(store.save(QStringLiteral("tl_viewerPassword"), awkward));
        QVERIFY(store.save(QStringLiteral("tl_tmdbKey"), QStringLiteral("tmdb")));
        ::umask(before);
        QCOMPARE(modeOf(m_path), mode_t(0600));
        QString value;
        QCOMPARE(FileSecretStore(m_path).lookup(QStringLiteral("tl_viewerPassword"), &value),
                 SecretStore::Lookup::found);
        QCOMPARE(value, awkward);
        QVERIFY(store.remove(QStringLiteral("tl_viewerPassword")));
        QHash<QString, QString> all;
        QVERIFY(store.lookupAll({QStringLiteral("tl_viewerPassword"), QStringLiteral("tl_tmdbKey")},
                                &all));
        QCOMPARE(all,
                 (QHash<QString, QString>{{QStringLiteral("tl_tmdbKey"), QStringLiteral("tmdb")}}));
        // Nothing of the secret is left in the folder beside it (no stray temporary file).
        QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files),
                 QStringList{QStringLiteral("secrets")});
    }

    void aMissingFileHoldsNothing()
    {
        FileSecretStore store(m_path);
        QString value = QStringLiteral("untouched");
        QCOMPARE(store.lookup(QStringLiteral("tl_viewerPassword"), &value),
                 SecretStore::Lookup::missing);
        QCOMPARE(value, QStringLiteral("untouched"));
        QVERIFY(!store.problem());
    }

    void refusesAFileOthersCanReach_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0644") << 0644;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0604") << 0604;
        QTest::newRow("0620") << 0620;
    }

    // A loose file says nothing: lookups are unanswered, not empty, and it is not written over.
    void refusesAFileOthersCanReach()
    {
        QFETCH(int, mode);
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        const QByteArray text = QByteArray("dGxfdmlld2VyUGFzc3dvcmQ= c2VjcmV0\n");
        QVERIFY(writeFile(m_path, text, mode_t(mode)));
        FileSecretStore store(m_path);
        QVERIFY(store.problem());
        QVERIFY2(store.problem()->contains(QStringLiteral("chmod 600")),
                 qPrintable(*store.problem()));
        QString value;
        QCOMPARE(store.lookup(QStringLiteral("tl_viewerPassword"), &value),
                 SecretStore::Lookup::unanswered);
        QHash<QString, QString> all;
        QVERIFY(!store.lookupAll({QStringLiteral("tl_viewerPassword")}, &all));
        QVERIFY(!store.save(QStringLiteral("tl_tmdbKey"), QStringLiteral("x")));
        QCOMPARE(modeOf(m_path), mode_t(mode));

        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0600) == 0);
        QCOMPARE(store.lookup(QStringLiteral("tl_viewerPassword"), &value),
                 SecretStore::Lookup::found);
        QCOMPARE(value, QStringLiteral("secret"));
    }

    // A link is not followed to whatever it names, and a file it cannot parse is no answer.
    void refusesLinksAndForeignText()
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        const QString target = m_dir->filePath(QStringLiteral("elsewhere"));
        QVERIFY(writeFile(target, "dGxfdG1kYktleQ== eA==\n", 0600));
        QVERIFY(QFile::link(target, m_path));
        QString value;
        QCOMPARE(FileSecretStore(m_path).lookup(QStringLiteral("tl_tmdbKey"), &value),
                 SecretStore::Lookup::unanswered);
        QVERIFY(QFile::remove(m_path));
        QVERIFY(writeFile(m_path, "viewer=password\n", 0600));
        QCOMPARE(FileSecretStore(m_path).lookup(QStringLiteral("tl_tmdbKey"), &value),
                 SecretStore::Lookup::unanswered);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestFileSecretStore)
#include "tst_FileSecretStore.moc"
