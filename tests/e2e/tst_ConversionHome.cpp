// The home screen of the application following a real conversion by the bundled media server:
// the conversion row with its percentage moving and Stop, then the originals row.
#include "app/AppDelegate.h"
#include "app/AppProcess.h"
#include "e2e/ShownWidgets.h"
#include "library/HomeStatsLoop.h"
#include "screens/HomeView.h"
#include "shell/AppWindow.h"
#include "shell/LocalWindows.h"
#include "windows/ShellTestSupport.h"
#include "windows/WebViewTestMain.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// An AVI with MPEG-4 video and MP3 audio: the TV plays neither, so the server transcodes it.
bool makeClip(const QString& file)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg, {"-nostdin",
                           "-loglevel",
                           "error",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc2=size=640x360:rate=25",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=440",
                           "-t",
                           "60",
                           "-c:v",
                           "mpeg4",
                           "-q:v",
                           "4",
                           "-c:a",
                           "libmp3lame",
                           "-y",
                           file});
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

// How fast the converter may read its source, in seconds of video a second. How fast a machine
// converts decides nothing then: a minute of video takes at least 12 s, six of the home screen's
// 2 s turns, on the fastest machine too.
constexpr int ReadRate = 5;

// The build's resource folder with one change: its ffmpeg reads the source no faster than
// ReadRate. "-readrate" is an input option, so it holds for the "-i" that follows.
bool makeResourceDir(const QString& dir)
{
    const QDir build(QStringLiteral(TELVANE_BUILD_RESOURCEDIR));
    for (const QFileInfo& entry : build.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QStringLiteral("ffmpeg"))
            continue;
        if (!QFile::link(entry.absoluteFilePath(), dir + QLatin1Char('/') + entry.fileName()))
            return false;
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QFile wrapper(dir + QStringLiteral("/ffmpeg"));
    if (ffmpeg.isEmpty() || !wrapper.open(QIODevice::WriteOnly))
        return false;
    wrapper.write(QStringLiteral("#!/bin/sh\nexec '%1' -readrate %2 \"$@\"\n")
                      .arg(ffmpeg)
                      .arg(ReadRate)
                      .toUtf8());
    wrapper.close();
    return wrapper.setPermissions(wrapper.permissions() | QFile::ExeOwner);
}

} // namespace

class TestConversionHome : public QObject
{
    Q_OBJECT

    QString m_folder;
    QTemporaryDir m_resources;
    std::unique_ptr<AppDelegate> m_delegate;
    RecordingWorkspace m_workspace;

private slots:
    void initTestCase()
    {
        // As the executable does before it makes its windows.
        QCOMPARE(installCatalogues(), QStringLiteral("en"));
        m_folder = QDir::homePath() + QStringLiteral("/Videos");
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/Films")));
        QVERIFY2(makeClip(m_folder + QStringLiteral("/Films/Old Film.avi")),
                 "the clip could not be made");
        QVERIFY(makeResourceDir(m_resources.path()));
        storePreference(QStringLiteral("tl_mediaRoot"), m_folder);
        storePreference(QStringLiteral("tl_port"), freePort());
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
    }

    void homeScreenFollowsAConversionToTheOriginalsRow()
    {
        const QString resources = m_resources.path();
        m_delegate =
            std::make_unique<AppDelegate>(SettingsPlatform{}, [resources](AppSettings& settings) {
                ServerPlatform platform;
                platform.resourceDir = resources;
                return std::make_unique<ServerManager>(settings, platform);
            });
        AppWindow::shared().setOpener(&m_workspace);
        m_delegate->setWindowOpener([this](const WindowRequest& request) {
            LocalWindows::show(request, m_delegate->settings(), m_delegate->server());
        });
        m_delegate->applicationWillFinishLaunching({QStringLiteral("telvane-server")});
        m_delegate->applicationDidFinishLaunching(false);
        QWidget* window = AppWindow::shared().window();
        QVERIFY(window);
        AppRouter::shared().setPage(AppRouter::Page::home());
        HomeView* home = nullptr;
        QVERIFY(waitUntil(
            [&] { return (home = window->findChild<HomeView*>()) && home->isVisible(); }));
        QVERIFY(waitUntil(
            [&] { return shownLabelStartingWith(home, QStringLiteral("On the air")); }, 30000));

        // What step 3 of the setup sends: convert every video that needs it. The screen's own
        // call refreshes the statistics as soon as it is answered.
        home->statsLoop().call(QStringLiteral("api/convert"), "POST");
        QVERIFY2(waitUntil(
                     [&] {
                         return shownLabelStartingWith(home,
                                                       QStringLiteral("Converting for Apple TV"));
                     },
                     30000),
                 "no conversion row");
        QVERIFY(shownButton(home, QStringLiteral("Stop")));
        QProgressBar* bar = nullptr;
        for (QProgressBar* candidate : home->findChildren<QProgressBar*>())
            if (candidate->isVisibleTo(home) && candidate->maximum() > 0)
                bar = candidate;
        QVERIFY(bar);
        QSet<int> seen;
        waitUntil(
            [&] {
                if (shownLabelStartingWith(home, QStringLiteral("Converting for Apple TV"))) {
                    seen.insert(bar->value());
                    if (seen.size() == 2)
                        window->grab().save(QDir::tempPath() +
                                            QStringLiteral("/home-converting.png"));
                }
                return !shownLabelStartingWith(home, QStringLiteral("Converting for Apple TV"));
            },
            180000);
        QVERIFY2(seen.size() >= 2, "the percentage did not move");

        // The original is kept aside once the checked copy is in its place.
        const QString original = m_folder + QStringLiteral("/Telvane Originals/Films/Old Film.avi");
        QVERIFY(waitUntil([&] { return QFile::exists(original); }, 30000));
        QVERIFY(QFile::exists(m_folder + QStringLiteral("/Films/Old Film.mp4")));
        const QString expected =
            QStringLiteral("Originals kept: 1 file · ") +
            QLocale().formattedDataSize(QFileInfo(original).size(), 1, QLocale::DataSizeSIFormat);
        QVERIFY2(waitUntil([&] { return shownLabelStartingWith(home, expected); }, 30000),
                 qPrintable(expected));
        QVERIFY(shownButton(home, QStringLiteral("Delete…")));
        window->grab().save(QDir::tempPath() + QStringLiteral("/home-originals.png"));
    }

    void cleanupTestCase()
    {
        if (m_delegate)
            m_delegate->applicationWillTerminate();
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Telvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvane Server"));
    return runWebViewTest<TestConversionHome>(argc, argv);
}

#include "tst_ConversionHome.moc"
