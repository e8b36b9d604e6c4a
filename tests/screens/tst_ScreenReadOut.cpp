/*
 * Shows real windows in this process and checks what a separate Python reader process prints about
 * their controls, one line for each thing read. The tests share a pattern: skip when the
 * accessibility launcher is absent, build a Harness and a navigator, show the window, wait for one
 * known line, then compare further lines of the same reading. runReader carries the traffic
 * between the two processes, with readOut and readOutShows as its shorter forms. The event loop
 * has to keep turning while the reader runs, because this process answers its questions. main
 * starts the bus and sets the environment before the application object exists.
 */
#include "screens/ConnectWebView.h"
#include "screens/HomeView.h"
#include "screens/SettingsView.h"
#include "screens/SetupWizardView.h"
#include "shell/AccessibleControls.h"
#include "shell/MainWindowNavigator.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"
#include "windows/WebViewTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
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
        // Without a press the script gets no extra argument and just lists what it finds. With
        // one, the name is passed as a single argument, so a label with spaces stays whole.
        return runReader(QStringLiteral("read-out.py"),
                         press.isEmpty() ? QStringList() : QStringList{press});
    }

    // Reads the controls until `line` is among them, as it is once the accessibility bus has the
    // window: the bridge registers with the bus a moment after the window shows.
    static bool readOutShows(const char* line, QStringList* lines)
    {
        // Each poll starts a new reader, so `lines` ends up holding the last reading, also when
        // the wait fails. The tests go on to check that same reading instead of asking again.
        return waitUntil(
            [&] {
                *lines = readOut();
                // The expected lines hold characters outside ASCII, such as "…", so the bytes are
                // decoded as UTF-8, as the reader's output is.
                return lines->contains(QString::fromUtf8(line));
            },
            20000);
    }

    // Starts the script and waits by turning the event loop. Blocking in waitForFinished from the
    // start would stop this thread from answering the reader, and the two would wait for each
    // other until the timeout.
    static QStringList runReader(const QString& script, const QStringList& extra)
    {
        QProcess reader;
        // The script's errors go straight to the test's own error output, so a Python traceback is
        // seen in the log and doesn't get mixed into the lines that are compared.
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The application name set in main is the script's first argument, ahead of a press or the
        // field values.
        const QStringList arguments =
            QStringList{QStringLiteral(TELVANE_SCREENS_FIXTURES "/") + script,
                        QCoreApplication::applicationName()} +
            extra;
        reader.start(QStringLiteral("/usr/bin/python3"), arguments);
        // NotRunning also holds when the process could not be started, so a missing interpreter
        // gives an empty list at once instead of using up the 20 seconds.
        if (!waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 20000)) {
            reader.kill();
            // Collects the killed process before its output is read and the QProcess is destroyed.
            reader.waitForFinished();
        }
        // The output's closing newline would otherwise add an empty last entry, which would upset
        // callers that count the lines.
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void pickerReadsByItsLabelsAndAcceptsAPress()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        // Declared before the view, so the list outlives the callback that holds a reference to
        // it.
        QStringList inspected;
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        SetupWizardView view(
            *harness.settings, *harness.manager, navigator,
            [] {
                return QList<Volume>{
                    {"/media/user/Films", "Films", Volume::Kind::drive, "/media/user/Films"}};
            },
            [&](const QString& path) { inspected << path; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QStringList lines;
        QVERIFY(readOutShows("push button|Films", &lines));
        for (const char* line :
             {"push button|Choose a Folder…", "push button|Rescan", "push button|Cancel"})
            QVERIFY2(lines.contains(line), line);

        // This reading also presses the button: the "pressed|Films" line shows that the reader
        // found it and acted on it.
        QVERIFY(readOut("Films").contains("pressed|Films"));
        // The reader's report and the click in this process are separate events, so the callback
        // is waited for. Comparing the whole list afterwards also rules out a second call from the
        // same press.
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
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        ConnectWebView view(*harness.settings, *harness.manager, navigator);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList lines;
        QVERIFY(readOutShows("push button|Connect and Test", &lines));
        // The prefix is the role the reader reports. The password field has a role of its own,
        // "password text", which tells a reader that its content is hidden.
        for (const char* line : {"text|FTP host", "text|Port", "text|Username",
                                 "password text|Password", "text|Index file path",
                                 "text|Public URL", "check box|Use FTPS", "push button|Cancel"})
            QVERIFY2(lines.contains(line), line);
    }

    // Voice input and automation tools set a field's text whole: the form counts it as typed.
    void textSetThroughTheReaderCountsAsTyped()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        ConnectWebView view(*harness.settings, *harness.manager, navigator);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // fill-in.py runs once and is not repeated, so the form has to be on the bus before it
        // starts.
        QVERIFY(waitUntil([&] { return readOut().contains("text|FTP host"); }, 20000));
        // Each argument is a field's label, an equals sign and the new text. The label finds the
        // field, so renaming one in the form means changing it here too.
        const QStringList set = runReader(
            QStringLiteral("fill-in.py"),
            {"FTP host=ftp.example.com", "Username=tv", "Password=secret",
             "Index file path=/media/media-index.json", "Public URL=https://example.com/media/"});
        // One line comes back for each of the five fields given.
        QCOMPARE(set.size(), 5);
        // Port and Use FTPS are not filled in, so the form has to become ready with the values
        // these two start with.
        QVERIFY(waitUntil([&] { return view.form().ready(); }));
        QCOMPARE(view.form().ftp().host, QStringLiteral("ftp.example.com"));
        QCOMPARE(view.form().ftp().password, QStringLiteral("secret"));
        QVERIFY(readOut().contains("push button|Connect and Test"));
        // The reading above shows the button by name, but its line says nothing of whether it can
        // be pressed, so that is asked of the widget itself.
        for (QPushButton* button : view.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Connect and Test"))
                QVERIFY(button->isEnabled());
    }

    // A name with an "&" is read as it is written, on the rows and on the buttons made from it.
    void namesWithAnAmpersandReadAsWritten()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        SetupWizardView view(
            *harness.settings, *harness.manager, navigator,
            [] {
                // Qt takes a single "&" in a button's text as the mark of a shortcut letter, so a
                // name put there unchanged would not read as written. The second name adds an
                // apostrophe.
                return QList<Volume>{{"/media/tom/Tom & Jerry", "Tom & Jerry", Volume::Kind::drive,
                                      "/media/tom/Tom & Jerry"},
                                     {"/mnt/nas", "Tom & Jerry's NAS", Volume::Kind::share,
                                      "Network share · smb://nas.local/films"}};
            },
            [](const QString&) {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList lines;
        QVERIFY(readOutShows("push button|Rescan", &lines));
        QVERIFY2(lines.contains("push button|Tom & Jerry"), qPrintable(lines.join(" / ")));
        QVERIFY(lines.contains("push button|Tom & Jerry's NAS"));

        // The inspection callback given to the view does nothing, so the result is made by hand
        // and handed over with applyInspection. Its path is the one passed to inspect.
        view.wizard().inspect("/media/tom/Tom & Jerry");
        SetupView::Inspection inspection;
        inspection.path = "/media/tom/Tom & Jerry";
        inspection.canSave = true;
        inspection.suggestion = SetupView::Suggestion{"/media/tom/Tom & Jerry",
                                                      "/media/tom/Tom & Jerry/Films & TV", 95, 100};
        view.wizard().applyInspection(inspection);
        // Back is the sign that the page with the result has replaced the list of volumes; the two
        // buttons made from the names are then looked up in that reading.
        QVERIFY(readOutShows("push button|Back", &lines));
        for (const char* line :
             {"push button|Use All of Tom & Jerry", "push button|Use “Films & TV”"})
            QVERIFY2(lines.contains(QString::fromUtf8(line)), qPrintable(lines.join(" / ")));
    }

    void settingsReadsEachControlByItsLabelAndItsValue()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        // Set before the view is built, so that the combo box starts out on this mode. The reader
        // is expected to give it as "While serving".
        harness.settings->setKeepAwake(KeepAwakeMode::always);
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        SettingsView view(*harness.settings, *harness.manager, navigator, nullptr);
        view.resize(700, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Finds a label by its accessible name and returns the text on screen. The result is empty
        // both when no label has that name and when its text is empty.
        const auto shown = [&](const QString& name) {
            for (const QLabel* label : view.findChildren<QLabel*>())
                if (label->accessibleName() == name)
                    return label->text();
            return QString();
        };
        // An empty text here would make the expected "value" line below end in nothing, so the
        // label must have content first.
        QVERIFY(!shown("Claude").isEmpty());
        QStringList lines;
        QVERIFY(readOutShows("combo box|Keep this computer awake", &lines));
        for (const QString& line :
             {QStringLiteral("value|combo box|Keep this computer awake|While serving"),
              QStringLiteral("combo box|After converting, the originals"),
              QStringLiteral("value|label|Claude|") + shown("Claude")})
            QVERIFY2(lines.contains(line), qPrintable(line));
        // The address, once the server gives one.
        const QString address = shown("This computer on your network");
        // A label with text is read as a "value" line ending in that text; one without is expected
        // as a plain "label" line.
        if (!address.isEmpty())
            QVERIFY(lines.contains("value|label|This computer on your network|" + address));
        else
            QVERIFY(lines.contains("label|This computer on your network"));
    }

    void homeButtonsSayWhichSourceTheyActOn()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        // The folder is made inside the harness's media directory, and its name, Movies, is what
        // the card's buttons must mention.
        QDir(harness.media.path()).mkpath("Movies");
        harness.settings->setMediaRoot(harness.media.filePath("Movies"));
        FtpSettings ftp;
        ftp.host = "ftp.example.org";
        ftp.user = "me";
        ftp.password = "secret";
        ftp.indexPath = "/tv/media-index.json";
        // The web card is named by this address's host: videos.example.org is expected in the
        // description, not the FTP host ftp.example.org.
        ftp.publicURL = "https://videos.example.org/tv/";
        harness.settings->setFtp(ftp);
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        HomeView view(*harness.settings, *harness.manager, navigator, nullptr,
                      [](const QString&) {});
        view.resize(800, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QStringList lines;
        QVERIFY(readOutShows("push button|Change Folder…", &lines));
        // Both cards have an Open and a Remove button, so the name alone can't tell them apart.
        // The description has to add the source, which gives four lines to find.
        for (const char* button : {"Open", "Remove"}) {
            const QString name = QString::fromUtf8(button);
            QVERIFY2(lines.contains("description|push button|" + name +
                                    "|Movies · Folder on this computer"),
                     button);
            QVERIFY2(lines.contains("description|push button|" + name +
                                    "|videos.example.org · Web server"),
                     button);
        }
    }

    void windowsAreFramesAndTheWebEnginesHelpersStayHidden()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
            QSKIP("no accessibility bus (at-spi2-core) on this machine");
        Harness harness;
        AppWindow::shared().show(*harness.settings, *harness.manager, AppRouter::Page::home());
        QVERIFY(QTest::qWaitForWindowExposed(AppWindow::shared().window()));
        PageWindows::shared().open(QUrl(QStringLiteral("http://127.0.0.1:9/admin")));
        // The entry is looked up by the key "admin"; the check that follows stops the test before
        // a null window is used.
        QWidget* admin = PageWindows::shared().windows().value("admin").window;
        QVERIFY(admin);
        QVERIFY(QTest::qWaitForWindowExposed(admin));
        QStringList windows;
        QVERIFY(waitUntil(
            [&] {
                // The bar is escaped because a plain one means "or" in a regular expression:
                // "^window|" would also match the empty string, and with it every line.
                windows = readOut().filter(QRegularExpression("^window\\|"));
                return windows.contains("window|frame|Telvane Admin");
            },
            20000));
        // Each of the application's windows a frame by its title, and nothing else.
        windows.sort();

        // Sorting makes the order in which the reader met the windows irrelevant. The comparison
        // is of whole lists, so an extra window fails the test as a missing one does.
        QCOMPARE(windows, (QStringList{"window|frame|Telvane", "window|frame|Telvane Admin"}));
        // These windows belong to shared objects that outlive the test, so they are closed here by
        // hand.
        admin->close();
        AppWindow::shared().window()->close();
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
    // waitForStarted only tells that the process exists; the pause gives it time to set up the
    // bus.
    QThread::msleep(500);
    // Has to be in the environment before QApplication is made, as Qt reads it while it starts its
    // accessibility bridge.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // Qt requires this attribute to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    EngineWebViews::registerAppScheme();
    QApplication app(argc, argv);
    // runReader passes this name to the scripts.
    app.setApplicationName(QStringLiteral("tst_screenreadout"));
    // Tests close their last window and others follow, so closing one must not end the
    // application.
    app.setQuitOnLastWindowClosed(false);
    // As the application does before its first window.
    AccessibleControls::install();
    // Both owners of windows get the test web views before a test can open a window through them.
    AppWindow::shared().setWebViews(&testWebViews());
    PageWindows::shared().setWebViews(&testWebViews());
    TestScreenReadOut test;
    // The result is kept so that the launcher can be stopped before it is returned as the exit
    // code.
    const int status = QTest::qExec(&test, argc, argv);
    launcher.terminate();
    launcher.waitForFinished(2000);
    return status;
}

#include "tst_ScreenReadOut.moc"
