/*
 * Loads a one-colour page into a web view in a real window and checks the pixel that reaches the
 * screen, not what the widget reports. Two data rows vary the setting: a view added to a shown
 * window under a window manager, or a view placed in the window beforehand without one. After the
 * load, screenshots of the X root window are polled until the middle of the view has the page's
 * colour.
 */
#include "windows/LocalPageDelegate.h"
#include "windows/ShellTestSupport.h"
#include "windows/WebTestSupport.h"
#include "windows/WebViewTestMain.h"

#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <memory>

using namespace telvane;
using namespace telvane::test;

namespace {

// A window manager on the test's X server, as on a desktop.
class WindowManager
{
public:
    WindowManager()
    {
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        const auto named = [] {
            QByteArray root;
            runCommand(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                       &root);
            return root.contains("window id");
        };
        // A program that fails to start ends the check here, without five seconds of polling. The
        // constructor cannot fail the test itself, so the caller must check ready().
        m_ready = m_process.waitForStarted() && waitUntil(named, 5000);
        // It names itself on the root window a moment before it manages new windows.
        QTest::qWait(1000);
    }
    ~WindowManager()
    {
        // The next row runs without a window manager on the same X server, so this one has to exit
        // first.
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// The colour on the screen in the middle of `widget`, as the user sees it.
QColor shownColour(QWidget* widget)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    runCommand(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    // A failed grab gives a null image, whose pixelColor is invalid and has red 0. That misses the
    // page's red by 200, so the caller polls again.
    const QImage screen(file);
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return screen.pixelColor(centre);
}

const QString kPage =
    QStringLiteral("<html><body style='background:#c81e1e'><h1>Drawn</h1></body></html>");

bool isPageColour(const QColor& colour)
{
    // The page's colour is 200, 30, 30. Differences up to 11 pass: red 189 to 211, green and blue
    // 19 to 41. A white view fails with red 255.
    return qAbs(colour.red() - 0xc8) < 12 && qAbs(colour.green() - 0x1e) < 12 &&
           qAbs(colour.blue() - 0x1e) < 12;
}

} // namespace

// The server's pages on a software-rendered desktop with a window manager.
class TestPageDrawing : public QObject
{
    Q_OBJECT

private slots:
    void pagesDrawAtOnce_data()
    {
        QTest::addColumn<bool>("withWindowManager");
        QTest::addColumn<bool>("addedAfterShow");
        // As the main window makes the studio once it is up.
        QTest::newRow("added to a shown window, window manager") << true << true;
        // As a page window is made.
        QTest::newRow("in a new window, no window manager") << false << false;
    }

    void pagesDrawAtOnce()
    {
        QFETCH(bool, withWindowManager);
        QFETCH(bool, addedAfterShow);
        std::unique_ptr<WindowManager> manager;
        if (withWindowManager) {
            manager = std::make_unique<WindowManager>();
            QVERIFY(manager->ready());
        }
        // Declared before the window so that it outlives the view, which the layout makes a child
        // of that window.
        LocalPageDelegate delegate(QUrl(QStringLiteral("http://127.0.0.1:9/")), nullptr);
        QWidget window;
        window.resize(640, 480);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWebEngineView* view = asWebView(testWebViews().makeView(&delegate, nullptr));
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        if (!addedAfterShow)
            layout->addWidget(view);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (addedAfterShow) {
            QTest::qWait(300);
            layout->addWidget(view);
        }
        view->setHtml(kPage);
        QVERIFY(loaded.wait(10000));
        QColor colour;
        QVERIFY2(waitUntil(
                     [&] {
                         colour = shownColour(view);
                         return isPageColour(colour);
                     },
                     5000),
                 qPrintable(QStringLiteral("the page shows %1").arg(colour.name())));
    }
};

int main(int argc, char** argv)
{
    return runWebViewTest<TestPageDrawing>(argc, argv);
}

#include "tst_PageDrawing.moc"
