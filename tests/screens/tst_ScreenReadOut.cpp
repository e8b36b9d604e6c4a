#include "screens/ConnectWebView.h"
#include "screens/SetupWizardView.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

using namespace telvane;
using namespace telvane::test;
using SetupView::Volume;

// The setup and web server pages as a screen reader reads them over AT-SPI, the desktop's
// accessibility bus: every control by its visible label, each volume row a button by its volume's
// name, and a press from the reader acting as a click.
class TestScreenReadOut : public QObject
{
    Q_OBJECT

    // Runs the reader while the event loop turns: it asks this process for its controls.
    static QStringList readOut(const QString& press = {})
    {
        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral(TELVANE_SCREENS_FIXTURES "/read-out.py"),
                              QCoreApplication::applicationName()};
        if (!press.isEmpty())
            arguments << press;
        reader.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 20000)) {
            reader.kill();
            reader.waitForFinished();
        }
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void pickerReadsByItsLabelsAndAcceptsAPress()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        QStringList inspected;
        SetupWizardView view(
            *harness.settings, *harness.manager,
            [] {
                return QList<Volume>{
                    {"/media/user/Films", "Films", Volume::Kind::drive, "/media/user/Films"}};
            },
            [&](const QString& path) { inspected << path; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QStringList lines;
        // The bridge registers with the accessibility bus shortly after the first window shows.
        QVERIFY(waitUntil(
            [&] {
                lines = readOut();
                return lines.contains("push button|Films");
            },
            20000));
        for (const char* line :
             {"push button|Choose a Folder…", "push button|Rescan", "push button|Cancel"})
            QVERIFY2(lines.contains(line), line);

        QVERIFY(readOut("Films").contains("pressed|Films"));
        QVERIFY(waitUntil([&] { return !inspected.isEmpty(); }));
        QCOMPARE(inspected, QStringList{"/media/user/Films"});
        // The looking line has no rows: the reader sees the page change.
        QVERIFY(waitUntil([&] { return !readOut().contains("push button|Films"); }, 20000));
    }

    void webServerFormReadsItsFieldsByTheirLabels()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        ConnectWebView view(*harness.settings, *harness.manager);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList lines;
        QVERIFY(waitUntil(
            [&] {
                lines = readOut();
                return lines.contains("push button|Connect and Test");
            },
            20000));
        for (const char* line : {"text|FTP host", "text|Port", "text|Username",
                                 "password text|Password", "text|Index file path",
                                 "text|Public URL", "check box|Use FTPS", "push button|Cancel"})
            QVERIFY2(lines.contains(line), line);
    }
};

int main(int argc, char** argv)
{
    // The accessibility bus of this test's own session, and Qt's bridge to it without waiting for
    // a screen reader to ask for it.
    QProcess launcher;
    launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                   {QStringLiteral("--launch-immediately")});
    launcher.waitForStarted(5000);
    QThread::msleep(500);
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tst_screenreadout"));
    TestScreenReadOut test;
    const int status = QTest::qExec(&test, argc, argv);
    launcher.terminate();
    launcher.waitForFinished(2000);
    return status;
}

#include "tst_ScreenReadOut.moc"
