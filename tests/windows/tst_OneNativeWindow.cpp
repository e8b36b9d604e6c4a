#include "platform/X11TaskbarHints.h"
#include "shell/AppWindow.h"
#include "shell/AppWindowView.h"
#include "windows/ActivationPolicy.h"
#include "windows/PageWindows.h"
#include "windows/ShellTestSupport.h"
#include "windows/StudioWebView.h"
#include "windows/WebEngineLoader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

using namespace telvane;
using namespace telvane::test;

using Page = AppRouter::Page;

namespace {

// Where the Wayland protocol log of this process goes (WAYLAND_DEBUG writes to standard error).
QString g_waylandLog;

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// How many requests of the protocol log match `pattern`.
int waylandRequests(const QString& pattern)
{
    QFile log(g_waylandLog);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(log.readAll());
    int count = 0;
    for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

const QString kNewToplevel = QStringLiteral(R"(-> xdg_surface@\d+\.get_toplevel\()");
const QString kToplevelGone = QStringLiteral(R"(-> xdg_toplevel@\d+\.destroy\()");

// The window manager's state of an X window, as a desktop panel reads it.
QString x11State(WId id)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(10000);
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

// The engine's drawing surface inside `window`: there once the page has started drawing.
bool pageDrawing(QWidget* window)
{
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (child->inherits("QQuickWidget"))
            return true;
    return false;
}

} // namespace

// A window that shows a web page stays the one native window it was when it was first shown,
// with its place, its maximized state and its taskbar state: the desktop never sees it close.
// Runs under X11 with a window manager and under Wayland, with the web engine loaded as the
// application loads it.
class TestOneNativeWindow : public QObject
{
    Q_OBJECT

    WebEngineLoader m_loader{QStringLiteral(TELVANE_BUILD_MODULEDIR "/libtelvane-webviews.so")};
    X11TaskbarHints m_hints;
    ActivationPolicy m_policy{&m_hints};
    std::unique_ptr<ShellModels> m_models;
    RecordingWorkspace m_workspace;

private slots:
    void initTestCase()
    {
        m_models = std::make_unique<ShellModels>();
        AppWindow::shared().setOpener(&m_workspace);
        AppWindow::shared().setWebViews(&m_loader);
        AppWindow::shared().setActivationPolicy(&m_policy);
        PageWindows::shared().setOpener(&m_workspace);
        PageWindows::shared().setWebViews(&m_loader);
        PageWindows::shared().setActivationPolicy(&m_policy);
        m_models->server->start(true);
        QVERIFY2(waitUntil([this] { return m_models->running(); }, 20000),
                 qPrintable(m_models->server->status().message()));
    }

    void theMainWindowKeepsItsNativeWindowThroughItsFirstPage()
    {
        AppWindow::shared().show(*m_models->settings, *m_models->server, Page::home());
        QWidget* window = AppWindow::shared().window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Showing the window makes no engine: only the first page does.
        QVERIFY(!m_loader.isLoaded());
        window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(window->isMaximized(), 10000);
        const WId id = window->winId();
        const QWindow* handle = window->windowHandle();
        QString state;
        if (!onWayland()) {
            // No tray setting asked for the taskbar: the window stays out of it.
            QTRY_VERIFY_WITH_TIMEOUT(x11State(id).contains(QStringLiteral("SKIP_TASKBAR")), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(x11State(id).contains(QStringLiteral("MAXIMIZED_VERT")),
                                     10000);
            state = x11State(id);
        }
        const int toplevels = waylandRequests(kNewToplevel);

        AppRouter::shared().setPage(Page::sourcePage(QStringLiteral("local")));
        QVERIFY(qobject_cast<StudioWebView*>(AppWindow::shared().view()->body()));
        QVERIFY(m_loader.isLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawing(window), 20000);
        // A window made again comes a moment after the page's surface.
        QTest::qWait(500);

        QCOMPARE(window->winId(), id);
        QCOMPARE(window->windowHandle(), handle);
        QVERIFY(window->isMaximized());
        if (onWayland()) {
            QCOMPARE(waylandRequests(kNewToplevel), toplevels);
            QCOMPARE(waylandRequests(kToplevelGone), 0);
        } else {
            QCOMPARE(x11State(id), state);
        }
        window->close();
    }

    void aPageWindowKeepsItsNativeWindowThroughItsPage()
    {
        const int toplevels = waylandRequests(kNewToplevel);
        const int gone = waylandRequests(kToplevelGone);
        PageWindows::shared().open(m_models->server->localURL().resolved(QUrl("admin")));
        QWidget* window = PageWindows::shared().windows().value(QStringLiteral("admin")).window;
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const WId id = window->winId();
        QTRY_VERIFY_WITH_TIMEOUT(pageDrawing(window), 20000);
        QTest::qWait(500);
        QCOMPARE(window->winId(), id);
        if (onWayland()) {
            QCOMPARE(waylandRequests(kNewToplevel), toplevels + 1);
            QCOMPARE(waylandRequests(kToplevelGone), gone);
        }
        window->close();
    }

    // A Wayland window cannot learn its place: its saved frame keeps the place an X11 session
    // last saved and takes only the new size.
    void aSavedFrameKeepsItsPlaceWhereTheWindowCannotKnowIt()
    {
        const QString key = PageWindows::frameKey(QStringLiteral("player"));
        const auto savedGeometry = [&key] {
            QWidget probe;
            probe.restoreGeometry(
                QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
                    .value(key)
                    .toByteArray());
            return probe.geometry();
        };
        QWidget earlier;
        earlier.setGeometry(300, 200, 800, 600);
        QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
            .setValue(key, earlier.saveGeometry());

        PageWindows::shared().open(m_models->server->localURL().resolved(QUrl("player")));
        QWidget* window = PageWindows::shared().windows().value(QStringLiteral("player")).window;
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(900, 650);
        QTRY_COMPARE(window->size(), QSize(900, 650));
        window->close();
        const QRect saved = savedGeometry();
        QCOMPARE(saved.size(), QSize(900, 650));
        if (onWayland())
            QCOMPARE(saved.topLeft(), QPoint(300, 200));
        else
            QCOMPARE(saved.topLeft(), window->geometry().topLeft());
    }

    void theTaskbarSettingSaysWhereItCannotWork()
    {
        AppWindow::shared().show(*m_models->settings, *m_models->server, Page::settings());
        QWidget* window = AppWindow::shared().window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCheckBox* taskbar = nullptr;
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
            if (box->text() == QStringLiteral("Show in the taskbar while a window is open"))
                taskbar = box;
        QVERIFY(taskbar && taskbar->isVisible());
        const QString why = QStringLiteral(
            "Not available on this desktop: Wayland windows always show in the taskbar.");
        bool whyShown = false;
        for (QLabel* label : window->findChildren<QLabel*>())
            whyShown = whyShown || (label->text() == why && label->isVisible());
        QCOMPARE(taskbar->isEnabled(), !onWayland());
        QCOMPARE(whyShown, onWayland());
        // With the setting off, a Wayland window is in the taskbar all the same, and the policy
        // says so.
        QVERIFY(!m_models->settings->showInDock());
        QCOMPARE(m_policy.policy(), onWayland() ? ActivationPolicy::Policy::regular
                                                : ActivationPolicy::Policy::accessory);
        window->close();
        QCOMPARE(m_policy.policy(), ActivationPolicy::Policy::accessory);
    }

    void cleanupTestCase()
    {
        PageWindows::shared().destroyAll();
        AppWindow::shared().destroyWindow();
        m_models.reset();
    }
};

int main(int argc, char** argv)
{
    // The protocol log shows each toplevel the compositor is asked for.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("wayland"))) {
        g_waylandLog =
            QDir::temp().filePath(QStringLiteral("telvane-wayland-%1.log").arg(getpid()));
        qputenv("WAYLAND_DEBUG", "client");
        // Kept where the program dies, with what it said last; removed after a run that ends.
        std::fprintf(stderr, "Standard error goes to %s\n", qPrintable(g_waylandLog));
        if (!std::freopen(QFile::encodeName(g_waylandLog).constData(), "w", stderr))
            return 1;
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestOneNativeWindow test;
    const int status = QTest::qExec(&test, argc, argv);
    if (!g_waylandLog.isEmpty())
        QFile::remove(g_waylandLog);
    return status;
}

#include "tst_OneNativeWindow.moc"
