// The settings folder's filesystem full: a real tmpfs filled to the last byte under the
// preference file and under the server's data files.
#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"
#include "support/FullDisk.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// The value of a key as the file's own text says it: a QSettings in this process would show the
// values it holds for the file, written or not.
QString onDisk(const SettingsHome& home, const QString& key)
{
    for (const QByteArray& line : home.preferenceBytes().split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return {};
}

QString originalsModeOnDisk(const AppSettings& settings)
{
    QFile file(settings.dataDir() + QStringLiteral("/local/originals.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("mode")).toString();
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
    }

    // A write that fails is told in words, the value stays in the model, and the next change
    // writes it too.
    void aFullPreferenceFolderIsToldAndWrittenLater()
    {
        SettingsHome home;
        FullDisk disk(home.home().configHome() + QStringLiteral("/Telvane"));
        QVERIFY(disk.mounted());
        AppSettings settings(SettingsPlatform{});
        settings.setPort(3005);
        QCOMPARE(settings.saveProblem(), std::nullopt);
        QVERIFY(settings.settingsSaved());

        disk.fill();
        QSignalSpy problems(&settings, &AppSettings::saveProblemChanged);
        // A file that has to grow: what was written in the space it had may be overwritten.
        const QString longRoot = QStringLiteral("/srv/") + QString(6000, QLatin1Char('v'));
        settings.setMediaRoot(longRoot);
        settings.setPort(3006);
        QCOMPARE(settings.saveProblem(),
                 QStringLiteral("Couldn't save your settings: No space left on device"));
        QVERIFY(!settings.settingsSaved());
        QCOMPARE(problems.count(), 1);
        QCOMPARE(settings.port(), 3006);
        QCOMPARE(onDisk(home, QStringLiteral("tl_port")), QStringLiteral("3005"));

        disk.empty();
        settings.setShowInDock(true);
        QCOMPARE(settings.saveProblem(), std::nullopt);
        QVERIFY(settings.settingsSaved());
        QCOMPARE(onDisk(home, QStringLiteral("tl_port")), QStringLiteral("3006"));
        QCOMPARE(onDisk(home, QStringLiteral("tl_showInDock")), QStringLiteral("true"));
        QCOMPARE(onDisk(home, QStringLiteral("tl_mediaRoot")), longRoot);
    }

    void aFullDataFolderIsToldAndWrittenLater()
    {
        SettingsHome home;
        AppSettings settings(SettingsPlatform{});
        FullDisk disk(settings.dataDir() + QStringLiteral("/local"));
        QVERIFY(disk.mounted());
        disk.fill();
        settings.setOriginalsMode(QStringLiteral("trash"));
        QCOMPARE(settings.saveProblem(),
                 QStringLiteral("Couldn't save your settings: No space left on device"));
        QVERIFY(!settings.settingsSaved());
        QCOMPARE(originalsModeOnDisk(settings), QString());

        disk.empty();
        settings.setKeepAwake(KeepAwakeMode::off);
        QCOMPARE(settings.saveProblem(), std::nullopt);
        QCOMPARE(originalsModeOnDisk(settings), QStringLiteral("trash"));
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_FullDisk.moc"
