/*
 * Runs the setup flow against real mounts and a real server. The init step builds two ext4 images
 * and mounts them under /mnt, the tests work on those mounts, and the cleanup takes them down. The
 * main test clicks from the picker to the refused read-only drive, back, on to the suggested
 * folder of the writable one, and then asks the running server which folder it serves. The window
 * reads its page from the process-wide AppRouter, so the page is set before the wizard is looked
 * up in the window.
 */
#include "library/FixtureTree.h"
#include "screens/BundledServer.h"
#include "screens/SetupWizardView.h"
#include "shell/AppWindowView.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"
#include "windows/StudioWebView.h"
#include "windows/WebViewTestMain.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Screen = SetupContent::Screen;
using Kind = ServerManager::Status::Kind;

// The wizard on real drives: two ext4 images loop-mounted in the test's own mount namespace,
// one writable with nearly all of its videos in one folder, one read-only; the real volume list,
// the real background inspection, the bundled media server and the main window's view.
class TestSetupOnDrive : public QObject
{
    Q_OBJECT

    QTemporaryDir m_images;
    // Both paths go unquoted into the shell commands below, so they must hold no spaces or shell
    // characters.
    const QString m_films = QStringLiteral("/mnt/Films");
    const QString m_locked = QStringLiteral("/mnt/Locked");

    // Volume rows are found by accessible name, not by button text. Hidden buttons are passed
    // over, and a name that no visible button has is recorded as a failure.
    static void clickVolume(QWidget* view, const QString& name)
    {
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->accessibleName() == name)
                return button->click();
        }
        QFAIL(qPrintable("no volume " + name));
    }

    static void clickButton(QWidget* view, const QString& text)
    {
        for (QPushButton* button : view->findChildren<QPushButton*>()) {
            if (button->isVisible() && button->text() == text)
                return button->click();
        }
        QFAIL(qPrintable("no button " + text));
    }

    // A row's id is the path where the volume is mounted, so the tests look rows up by mount
    // point.
    static bool hasRow(const SetupContent& content, const QString& id)
    {
        return std::any_of(content.rows.begin(), content.rows.end(),
                           [&](const SetupContent::VolumeRow& row) { return row.id == id; });
    }

private slots:
    void initTestCase()
    {
        // A skip here skips every test of the class. The cleanup asks the same question, so
        // nothing is unmounted where nothing was mounted.
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
        const QString films = m_images.filePath("films");
        // The counts on the confirm screen come from this tree: 19 files in Library and
        // trailer.mkv make 20 videos, and notes.txt is not counted.
        QVERIFY(buildTree(films, numbered("Library/Season %1.mp4", 19) +
                                     QStringList{"trailer.mkv", "notes.txt"}));
        const QString locked = m_images.filePath("locked");
        QVERIFY(buildTree(locked, {"Shows/a.mp4", "Shows/b.mp4", "c.mp4"}));
        // The mounts stay in this namespace: /mnt is a private tmpfs for the two mount points.
        QVERIFY(
            runShell(QStringLiteral("cd '%1' && mkfs.ext4 -q -F -L Films -d films films.img 16M && "
                                    "mkfs.ext4 -q -F -L Locked -d locked locked.img 16M && "
                                    "mount -t tmpfs points /mnt && mkdir %2 %3 && "
                                    "mount -o loop films.img %2 && mount -o loop,ro locked.img %3")
                         .arg(m_images.path(), m_films, m_locked)));
    }

    void cleanupTestCase()
    {
        // The drives go first because their mount points lie inside the tmpfs on /mnt. The
        // semicolon lets the second umount run even when the first one fails.
        if (mountsUnavailableReason().isEmpty())
            runShell(QStringLiteral("umount %1 %2; umount /mnt").arg(m_films, m_locked));
    }

    // The open panel starts where drives are mounted for the user, else where they are
    // mounted for everyone.
    void openPanelStartsAtTheFirstMountFolderThatExists()
    {
        // The per-user folders below end in this name, so it is set before the start folder is
        // asked for.
        ScopedEnv user("USER", "telvane-tester");
        // An empty tmpfs hides whatever the machine has in /media, so at first only /media itself
        // can match.
        QVERIFY(runShell("mount -t tmpfs media /media"));
        QCOMPARE(SetupWizardView::panelStartFolder(), QStringLiteral("/media"));
        QVERIFY(QDir().mkpath("/media/telvane-tester"));
        QCOMPARE(SetupWizardView::panelStartFolder(), QStringLiteral("/media/telvane-tester"));
        // Both /media folders still exist here, so this shows that the one under /run/media comes
        // before them.
        QVERIFY(runShell("mount -t tmpfs run-media /run && mkdir -p /run/media/telvane-tester"));
        QCOMPARE(SetupWizardView::panelStartFolder(), QStringLiteral("/run/media/telvane-tester"));
        // Uncovers the system's own folders again for the test that follows.
        QVERIFY(runShell("umount /run && umount /media"));
    }

    // Clicked through as a user would, in the main window's view.
    void pickingTheDrivesUpToTheAir()
    {
        Harness harness;
        useBundledServer(harness);
        // With no folder set, the media root compared further down can only come from the click.
        harness.settings->setMediaRoot(std::nullopt);
        // The harness fakes the folder status even though the drive is real, so the folder to be
        // chosen must be listed as online beforehand.
        harness.volumes.online.insert(m_films + "/Library");
        AppWindowView window(*harness.settings, *harness.manager, nullptr, testWebViews(), nullptr);
        window.resize(860, 760);
        window.show();
        AppRouter::shared().setPage(AppRouter::Page::setup());
        auto* view = window.body()->findChild<SetupWizardView*>();
        QVERIFY(view);
        SetupWizard& wizard = view->wizard();
        // The inspection runs in the background, so its screen can't be read right after the
        // click. After ten seconds without a result this returns looking, and the comparison fails
        // with that value.
        const auto screenAfterLooking = [&] {
            waitUntil([&] { return wizard.content().screen != Screen::looking; }, 10000);
            return wizard.content().screen;
        };

        SetupContent content = wizard.content();
        QCOMPARE(content.screen, Screen::picker);
        QVERIFY(hasRow(content, m_films));
        QVERIFY(hasRow(content, m_locked));
        clickVolume(view, "Locked");
        QCOMPARE(screenAfterLooking(), Screen::cantWrite);
        QCOMPARE(wizard.content().title, QStringLiteral("Telvane can't save to “Locked”"));
        clickButton(view, "Back");
        QVERIFY(hasRow(wizard.content(), m_films));

        clickVolume(view, "Films");
        QCOMPARE(screenAfterLooking(), Screen::confirm);
        QCOMPARE(wizard.content().emphasised->plain(),
                 QStringLiteral("19 of the 20 videos on Films are in Library. Using that folder "
                                "keeps the rest of the drive out of your channels."));
        // The write test leaves the drive as it found it.
        QVERIFY(!QFileInfo::exists(m_films + "/.telvane"));

        clickButton(view, "Use “Library”");
        // The folder is stored by the click itself, before the server is up.
        QCOMPARE(harness.settings->mediaRoot(), m_films + "/Library");
        QVERIFY(harness.waitForStatus(Kind::running, 30000));
        // The wizard gives way to the server's folder steps.
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::folderSteps());
        // The web view is now the window's body itself; any other page makes this cast null.
        auto* steps = qobject_cast<StudioWebView*>(window.body());
        QVERIFY(steps);
        QCOMPARE(steps->url().path(), QStringLiteral("/studio/setup"));

        // The server itself serves that folder.
        QNetworkAccessManager network;
        QUrl url = harness.manager->localURL();
        url.setPath("/api/source");
        QNetworkReply* reply = network.get(harness.manager->serverRequest(url));
        // A failed request finishes too: its body then lacks the "local" object, and the
        // comparison of the root below fails.
        QVERIFY(waitUntil([&] { return reply->isFinished(); }, 10000));
        const QJsonObject local = QJsonDocument::fromJson(reply->readAll())["local"].toObject();
        reply->deleteLater();
        QCOMPARE(local["root"].toString(), m_films + "/Library");
        QVERIFY(local["configured"].toBool());
    }
};

int main(int argc, char** argv)
{
    return telvane::test::runWebViewTest<TestSetupOnDrive>(argc, argv);
}
#include "tst_SetupOnDrive.moc"
