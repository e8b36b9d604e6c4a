/*
 * Drives the web connection form with key presses and clicks, and checks its phases, the saved
 * settings and the page the router ends on. Each test builds a Page, which brings its own harness,
 * navigator and view, then fills the form, submits it and waits for the results. The router, the
 * default locale and the theme outlive a Page: its constructor sets the router's page, and the
 * tests that change the other two set them back. The last test also lays the view out at several
 * widths in both themes and collects what does not fit.
 */
#include "screens/BundledServer.h"
#include "screens/ConnectWebView.h"
#include "screens/LoopbackGreeter.h"
#include "screens/ScreenShots.h"
#include "screens/TextFit.h"
#include "shell/MainWindowNavigator.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Phase = ConnectWebView::Phase;

namespace {

// Shortens the waits so that the tests do not sit through the usual ones; whatever is not set here
// keeps its default.
ConnectWebTimings fastTimings()
{
    ConnectWebTimings timings;
    timings.settleMs = 100;
    timings.attemptIntervalMs = 50;
    return timings;
}

// Finds the edit by the name a screen reader gets, among the visible ones, so a field of a phase
// not on show gives null. Look it up again after a change of phase instead of keeping the pointer.
QLineEdit* field(QWidget* view, const QString& name)
{
    for (QLineEdit* edit : view->findChildren<QLineEdit*>()) {
        if (edit->isVisible() && edit->accessibleName() == name)
            return edit;
    }
    return nullptr;
}

// Compares the whole text, so the tests also use it to prove which buttons a phase offers: null
// means there is no such visible button.
QPushButton* button(QWidget* view, const QString& text)
{
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

// The order of the members matters: the navigator and the view are built from the harness, and the
// view, declared last, is destroyed before what it refers to.
struct Page
{
    Harness harness;
    MainWindowNavigator navigator{*harness.settings, *harness.manager};
    std::unique_ptr<ConnectWebView> view;

    Page()
    {
        view = std::make_unique<ConnectWebView>(*harness.settings, *harness.manager, navigator,
                                                fastTimings());
        view->resize(560, 600);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The router is shared by all tests and an earlier one may have left it at home. Starting
        // from this page makes a later change to home provable.
        AppRouter::shared().setPage(AppRouter::Page::connectWeb());
    }
    void type(const QString& name, const QString& text)
    {
        QLineEdit* edit = field(view.get(), name);
        QVERIFY2(edit, qPrintable(name));
        // Selecting first makes the keys replace what is there: the port starts as “21”, and the
        // new digits would otherwise be added to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The defaults fill every text field, which is enough to enable submitting; the FTPS check box
    // is left as it is.
    void fill(const QString& host = "ftp.example.com", const QString& port = "21")
    {
        type("FTP host", host);
        type("Port", port);
        type("Username", "tv");
        type("Password", "secret");
        type("Index file path", "/media/media-index.json");
        type("Public URL", "https://example.com/media/");
    }
    // The checks run on after submitting, so the phase is awaited. The result has to be checked by
    // the caller, as the time may run out first.
    bool waitForResults(int timeoutMs = 15000)
    {
        return waitUntil([&] { return view->form().phase() == Phase::results; }, timeoutMs);
    }
};

} // namespace

class TestConnectWebView : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreNamedByTheirLabelsAndThePasswordIsMasked()
    {
        Page page;
        const auto* form = page.view->findChild<QFormLayout*>();
        QVERIFY(form);
        QStringList labels;
        for (int row = 0; row < form->rowCount(); ++row) {
            // A row that spans both columns has no label item, so the item is tested before its
            // widget is asked for.
            auto* label =
                qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)
                                          ? form->itemAt(row, QFormLayout::LabelRole)->widget()
                                          : nullptr);
            QWidget* widget =
                form->itemAt(row, label ? QFormLayout::FieldRole : QFormLayout::SpanningRole)
                    ->widget();
            // The check box has no label beside it; its accessible name stands in the list
            // instead.
            labels << (label ? label->text() : widget->accessibleName());
            if (label)
                QCOMPARE(label->buddy(), widget);
            // What a screen reader reads.
            QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                     labels.last());
        }
        QCOMPARE(labels, (QStringList{"FTP host", "Port", "Username", "Password", "Index file path",
                                      "Public URL", "Use FTPS"}));
        QCOMPARE(field(page.view.get(), "Password")->echoMode(), QLineEdit::Password);
        QCOMPARE(field(page.view.get(), "FTP host")->placeholderText(), "ftp.example.com");
        QCOMPARE(field(page.view.get(), "Index file path")->placeholderText(),
                 "/media/media-index.json");
        // 21 is real text and not a placeholder, so a user who leaves the port alone submits it.
        QCOMPARE(field(page.view.get(), "Port")->text(), QStringLiteral("21"));
    }

    void submitFollowsTheRequiredFieldsAndEscapeSavesNothing()
    {
        Page page;
        QPushButton* submit = button(page.view.get(), "Connect and Test");
        QVERIFY(submit && !submit->isEnabled());
        page.fill();
        QVERIFY(submit->isEnabled());
        // Spaces alone do not count as a username, so the button has to go back to disabled.
        page.type("Username", "   ");
        QVERIFY(!submit->isEnabled());
        // Return must not get round the disabled button: the phase stays at editing.
        QTest::keyClick(page.view.get(), Qt::Key_Return);
        QCOMPARE(page.view->form().phase(), Phase::editing);

        QTest::keyClick(page.view.get(), Qt::Key_Escape);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
        // The form was filled in before Escape, so this shows that leaving it stores nothing.
        QVERIFY(!page.harness.settings->ftp().isSet());
    }

    // Return in a field submits; the results' "Edit Settings" shows what was saved.
    void returnConnectsAndEditSettingsShowsTheSavedRecord()
    {
        Page page;
        // Both values need correcting: the host has spaces around it, and 70000 is above 65535,
        // the highest port. Further down the fields show the trimmed host and port 21.
        page.fill(" ftp.example.com ", "70000");
        QTest::keyClick(field(page.view.get(), "Public URL"), Qt::Key_Return);
        // Checked without waiting, so the phase has to change while the key press is handled.
        QCOMPARE(page.view->form().phase(), Phase::testing);
        QVERIFY(page.waitForResults());
        QVERIFY(button(page.view.get(), "Done")->isDefault());
        QVERIFY(button(page.view.get(), "Edit Settings"));

        button(page.view.get(), "Edit Settings")->click();
        QCOMPARE(field(page.view.get(), "FTP host")->text(), QStringLiteral("ftp.example.com"));
        QCOMPARE(field(page.view.get(), "Port")->text(), QStringLiteral("21"));
        // With a record saved, the button says “Save and Test” where the empty form said “Connect
        // and Test”.
        QVERIFY(button(page.view.get(), "Save and Test"));

        page.view->form().perform(ConnectWebContent::Action::submit);
        QVERIFY(page.waitForResults());
        // Return acts through “Done”, found above to be the default button of the results, and
        // leads home.
        QTest::keyClick(page.view.get(), Qt::Key_Return);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
    }

    // Shown again after its window was closed: the form is the saved record, not what was typed.
    void shownAgainTheFormIsTheSavedRecord()
    {
        Page page;
        page.fill();
        page.view->form().connect();
        QVERIFY(page.waitForResults());
        button(page.view.get(), "Edit Settings")->click();
        page.type("FTP host", "typed.example.com");
        // The typed host has reached the form but has not been submitted. Without this check, the
        // saved host found after showing again could also mean that typing had no effect.
        QCOMPARE(page.view->form().ftp().host, QStringLiteral("typed.example.com"));
        page.view->hide();
        page.view->show();
        QCOMPARE(field(page.view.get(), "FTP host")->text(), QStringLiteral("ftp.example.com"));
        QCOMPARE(page.view->form().ftp().host, QStringLiteral("ftp.example.com"));
        QCOMPARE(page.harness.settings->ftp().host, QStringLiteral("ftp.example.com"));
    }

    // The server's words are shown as written, never read as markup.
    void checkTextsArePlain()
    {
        // Declared before the page, so it is in force while the harness is built and lasts until
        // the page is gone.
        FixtureMode answer(
            {{"FIXTURE_PRELOAD", QByteArray(TELVANE_SCREENS_FIXTURES "/web-test-answer.js")}});
        Page page;
        page.fill();
        page.view->form().connect();
        QVERIFY(page.waitForResults());
        QCOMPARE(page.view->form().report().checks.size(), 1);
        QStringList shown;
        for (QLabel* label : page.view->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // The format is what proves the point: text() returns the tags even from a label that
            // would draw them as bold or italic.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            shown << label->text();
        }
        QVERIFY(shown.contains(QStringLiteral("<b>FTP</b> login & <i>folder</i>")));
        QVERIFY(shown.contains(QStringLiteral("530 <Login incorrect>")));
    }

    // Read in the user's locale, group separator and all, but written as every port is written:
    // "2121", not "2.121".
    void portIsReadInTheUsersLocaleAndShownWithoutSeparators()
    {
        const QLocale before;
        // Set before the page is built and put back after the inner block has destroyed it, so the
        // view lives under one locale throughout.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            Page page;
            // In German the dot groups thousands, so “2.121” is 2121 and not a fraction.
            page.fill("ftp.example.com", "2.121");
            QCOMPARE(page.view->form().ftp().port, 2121);
            page.view->form().connect();
            QCOMPARE(page.harness.settings->ftp().port, 2121);
            QVERIFY(page.waitForResults());
            button(page.view.get(), "Edit Settings")->click();
            QCOMPARE(field(page.view.get(), "Port")->text(), QStringLiteral("2121"));
        }
        QLocale::setDefault(before);
    }

    void screenshotsOfEveryPhase()
    {
        // Each screen and state at every width: no text cut off or drawn over another.
        QStringList problems;
        // Saves a picture at the view's present size, then tries the screen widths at a height of
        // 600; layoutProblems puts the old size back, so the next phase starts from it.
        const auto look = [&](QWidget* view, const char* name, bool dark) {
            QVERIFY(saveScreenshot(view, QString::fromLatin1(name), dark));
            problems << layoutProblems(view, QString::fromLatin1(name), dark, 600);
        };
        for (const bool dark : {false, true}) {
            useTheme(dark);
            {
                // The block ends the first page before the second one is built.
                Page page;
                look(page.view.get(), "web-form-empty", dark);
                page.fill();
                page.view->form().connect();
                look(page.view.get(), "web-testing", dark);
                QVERIFY(page.waitForResults());
                look(page.view.get(), "web-results-failed", dark);
                button(page.view.get(), "Edit Settings")->click();
                look(page.view.get(), "web-form-saved", dark);
            }
            Page page;
            useBundledServer(page.harness);
            Greeter ftp("220 Telvane test FTP ready\r\n");
            // Replaces the view from the constructor with one built after the harness was given
            // the bundled server.
            page.view = std::make_unique<ConnectWebView>(
                *page.harness.settings, *page.harness.manager, page.navigator, fastTimings());
            page.view->resize(560, 600);
            page.view->show();
            page.fill("127.0.0.1", QString::number(ftp.serverPort()));
            // The FTP server greets but never logs in, and nothing answers at the public
            // address: the settings pass, the login fails, the folder is skipped.
            page.type("Public URL", "http://127.0.0.1:9/media/");
            page.view->form().connect();
            // A minute instead of the default 15 seconds, as this run has a login that gets no
            // further than the greeting.
            QVERIFY(page.waitForResults(60000));
            QCOMPARE(page.view->form().report().checks.size(), 4);
            look(page.view.get(), "web-results-checks", dark);
        }
        // The theme belongs to the whole application, so it is not left dark for what runs next.
        useTheme(false);
        // Checked once at the end, so one run lists the problems of every phase, width and theme
        // instead of stopping at the first.
        QVERIFY(reportProblems(problems));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here for the
// slots to be found and linked.
QTEST_MAIN(TestConnectWebView)
#include "tst_ConnectWebView.moc"
