#include "support/TestEnvironment.h"
#include "windows/AppRouter.h"
#include "windows/StudioWebView.h"
#include "windows/WebEngineLoader.h"

#include <QApplication>
#include <QFile>
#include <QOpenGLContext>
#include <QScreen>
#include <QTest>

Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();

using namespace telvane;
using namespace telvane::test;

namespace {

QStringList g_messages;
QtMessageHandler g_testHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The engine's start-up report comes as information of its own category.
    if ((type != QtDebugMsg && type != QtInfoMsg) ||
        QByteArray(context.category).startsWith("qt.webengine"))
        g_messages.append(QString::fromLatin1(context.category) + QLatin1Char(' ') + message);
    g_testHandler(type, context, message);
}

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// A page that fills the view with one colour and, once shown, follows a "tlapp" link as a page
// of the media server would.
QUrl colourPage(const QString& colour)
{
    return QUrl(QStringLiteral("data:text/html,<body style='margin:0;background:%1'>"
                               "<script>setTimeout(() => location.href = 'tlapp://home', 300)"
                               "</script></body>")
                    .arg(colour));
}

QColor screenColour(QWidget* view)
{
    const QPoint centre = view->mapToGlobal(view->rect().center());
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, centre.x(), centre.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

} // namespace

// The application's way of bringing up the web engine: this program links no part of it, as
// the application does not, and loads the web views' library as built. Run plain, under a
// window manager, and with the software scene graph of a desktop without OpenGL.
class TestWebEngineLoader : public QObject
{
    Q_OBJECT

    WebEngineLoader m_loader{QStringLiteral(TELVANE_BUILD_MODULEDIR "/libtelvane-webviews.so")};

private slots:
    void initTestCase()
    {
        // After the test library's own handler, which stays in the chain.
        g_testHandler = qInstallMessageHandler(keepMessage);
    }

    void nothingOfTheEngineBeforeTheFirstPage()
    {
        QVERIFY(!engineMapped());
        QVERIFY(!qt_gl_global_share_context());
        QVERIFY(!m_loader.isLoaded());
    }

    void aMissingLibraryShowsNoPageAndLoadsNothing()
    {
        WebEngineLoader missing(QStringLiteral("/nonexistent/libtelvane-webviews.so"));
        StudioWebView studio(colourPage(QStringLiteral("red")), nullptr, missing);
        QVERIFY(studio.webView());
        QVERIFY(!missing.isLoaded());
        QVERIFY(!engineMapped());
        QVERIFY(g_messages.join('\n').contains(QStringLiteral("cannot be shown")));
        g_messages.clear();
    }

    void theFirstPageLoadsTheEngineDrawsAndWarnsOfNothing()
    {
        AppRouter::shared().setPage(AppRouter::Page::settings());
        auto studio = std::make_unique<StudioWebView>(colourPage(QStringLiteral("rgb(255,0,0)")),
                                                      nullptr, m_loader);
        studio->resize(600, 400);
        studio->show();
        QVERIFY(m_loader.isLoaded());
        QVERIFY(engineMapped());
        QVERIFY(qt_gl_global_share_context());

        QVERIFY2(
            waitUntil([&] { return screenColour(studio->webView()) == QColor(255, 0, 0); }, 20000),
            qPrintable(screenColour(studio->webView()).name()));
        // The scheme registered late still reaches the page's policy.
        QVERIFY(waitUntil(
            [] { return AppRouter::shared().page().kind == AppRouter::Page::Kind::home; }, 10000));

        // A second page reuses the engine.
        StudioWebView second(colourPage(QStringLiteral("rgb(0,0,255)")), nullptr, m_loader);
        second.resize(300, 200);
        second.move(650, 0);
        second.show();
        QVERIFY(
            waitUntil([&] { return screenColour(second.webView()) == QColor(0, 0, 255); }, 20000));

        const QString warnings = g_messages.join('\n');
        QVERIFY2(!warnings.contains(QStringLiteral("webengine"), Qt::CaseInsensitive) &&
                     !warnings.contains(QStringLiteral("OpenGL")) &&
                     !warnings.contains(QStringLiteral("scheme")) &&
                     !warnings.contains(QStringLiteral("Attribute")),
                 qPrintable(warnings));
    }

    void pagesFollowThePalettesLightness()
    {
        const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        StudioWebView page(
            QUrl(QStringLiteral("data:text/html,<style>body{margin:0;background:rgb(0,255,0)}"
                                "@media (prefers-color-scheme: dark){body{background:rgb(0,0,255)}}"
                                "</style>")),
            nullptr, m_loader);
        page.resize(300, 200);
        page.show();
        const QColor expected = dark ? QColor(0, 0, 255) : QColor(0, 255, 0);
        QVERIFY2(waitUntil([&] { return screenColour(page.webView()) == expected; }, 20000),
                 qPrintable(screenColour(page.webView()).name()));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A dark desktop, as its theme gives the palette.
    if (qEnvironmentVariableIsSet("TELVANE_TEST_DARK_PALETTE")) {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(30, 30, 30));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(20, 20, 20));
        palette.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(palette);
    }
    app.setQuitOnLastWindowClosed(false);
    TestWebEngineLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WebEngineLoader.moc"
