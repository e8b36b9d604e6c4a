// The screens driven as a keyboard and a mouse drive them: real key presses and wheel turns sent
// through the X server (xdotool) to windows managed by a window manager, so that the events take
// the path they take on a desktop, from the focused control up to its window.
#include "screens/Confirmation.h"
#include "screens/ConnectWebView.h"
#include "screens/HomeView.h"
#include "screens/ScreenShots.h"
#include "screens/SettingsView.h"
#include "screens/SetupWizardView.h"
#include "shell/AppWindowView.h"
#include "shell/MainWindowNavigator.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"
#include "windows/WebViewTestMain.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace telvane;
using namespace telvane::test;
using SetupView::Inspection;
using SetupView::Suggestion;
using SetupView::Volume;
using Screen = SetupContent::Screen;

namespace {

// Keys as the keyboard sends them, to the window that has the X focus.
void key(const QString& keys)
{
    // The command's end means only that the key was sent. The event reaches the widgets through
    // the event loop later, so callers follow up with waitUntil or settle. QCOMPARE leaves just
    // this function when it fails; the test is marked as failed and its caller goes on.
    QCOMPARE(runCommand(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
}

// Sends the text to the focused window one character at a time, 20 milliseconds apart. Existing
// text is not cleared, which is why callers press Ctrl+A first.
void type(const QString& text)
{
    QCOMPARE(
        runCommand(QStringLiteral("xdotool"),
                   {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}),
        0);
}

// Wheel turns downwards with the pointer over the middle of `widget`.
void wheelDownOver(QWidget* widget, int turns)
{
    // xdotool moves the pointer in screen coordinates, so the widget's middle is mapped to them.
    // The widget must already be scrolled into view, or the pointer lands on something else.
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    // X reports a wheel turn downwards as a click of button 5, so the repeat count is the number
    // of turns.
    QCOMPARE(
        runCommand(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(turns),
                    QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("5")}),
        0);
}

// Lets the events of the keys sent so far arrive.
void settle()
{
    // For places where a test expects no change and so has no condition to wait for, or where the
    // window should be at rest before the next step.
    QTest::qWait(150);
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

// Presses Tab (or Shift+Tab) until `target` has the focus; false after `limit` presses.
bool tabTo(QWidget* target, bool backwards = false, int limit = 40)
{
    // Makes no press when the target already has the focus. Each press waits for the focus to move
    // before the next one, so that presses do not run ahead of the page; one that moves nothing
    // uses up its two seconds and counts towards the limit.
    for (int i = 0; i < limit && focused() != target; ++i) {
        QWidget* before = focused();
        key(backwards ? QStringLiteral("shift+Tab") : QStringLiteral("Tab"));
        waitUntil([before] { return focused() != before; }, 2000);
    }
    return focused() == target;
}

// Finds the first visible widget of type T by the name a user would give it: the accessible name,
// or for a button without one its text. Returns null when there is none.
template <typename T> T* named(QWidget* root, const QString& name)
{
    for (T* widget : root->findChildren<T*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        QString text = widget->accessibleName();
        // Decided at compile time, because T may be a type without text(), such as QComboBox, for
        // which the inner lines would not compile.
        if constexpr (std::is_base_of_v<QAbstractButton, T>) {
            // A button's text doubles an ampersand that should be seen as such, since a single one
            // marks a mnemonic. Undoing this lets callers ask for "Use “Films & TV”" as it reads
            // on the screen.
            if (text.isEmpty())
                text = widget->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        }
        if (text == name)
            return widget;
    }
    return nullptr;
}

// A page in a window of its own, activated as a window manager activates it.
struct Window
{
    // Becomes the page's parent through the layout and deletes the page with itself. That is why
    // the page objects below create their views with new and nowhere delete them.
    QWidget window;
    explicit Window(QWidget* page, QSize size = {700, 520})
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        window.resize(size);
        window.show();
        window.activateWindow();
        // The keys go to whichever window has the X focus, so nothing may be sent before this one
        // is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// The settings page with all it needs. The members build on each other from top to bottom and are
// destroyed from bottom to top, so the window takes the view with it before the navigator and the
// harness go; keep this order when adding one.
struct SettingsPage
{
    Harness harness;
    MainWindowNavigator navigator{*harness.settings, *harness.manager};
    SettingsView* view = new SettingsView(*harness.settings, *harness.manager, navigator, nullptr);
    Window window{view};
    // The router is one shared object that keeps its page from test to test. Setting it here gives
    // the later checks for the home page a meaning: they can pass only after something navigated
    // there.
    SettingsPage() { AppRouter::shared().setPage(AppRouter::Page::settings()); }
    QScrollArea* scroll() { return view->findChild<QScrollArea*>(); }
};

// The wizard, built in the same order as SettingsPage, with two made-up volumes whose names
// contain an ampersand, the character Qt would otherwise take for a mnemonic.
struct SetupPage
{
    Harness harness;
    // The paths the wizard asked to have inspected. Its callback does nothing but note them down,
    // so no result follows by itself; confirm() hands one over. It stands before `view` so that it
    // exists while the wizard is built.
    QStringList inspected;
    MainWindowNavigator navigator{*harness.settings, *harness.manager};
    SetupWizardView* view = new SetupWizardView(
        *harness.settings, *harness.manager, navigator,
        [] {
            return QList<Volume>{{"/media/tom/Tom & Jerry", "Tom & Jerry", Volume::Kind::drive,
                                  "/media/tom/Tom & Jerry"},
                                 {"/mnt/nas", "Tom & Jerry's NAS", Volume::Kind::share,
                                  "Network share · smb://nas.local/films"}};
        },
        [this](const QString& path) { inspected << path; });
    Window window{view};
    SetupPage() { AppRouter::shared().setPage(AppRouter::Page::setup()); }

    // The confirm screen for a folder "Films & TV" on the drive.
    void confirm()
    {
        // The folder is really created below the harness's media folder and entered among the
        // volumes that are online, so that the wizard can save it and the server can start on it.
        const QString picked = harness.media.path() + QStringLiteral("/Tom & Jerry");
        QDir(picked).mkpath(QStringLiteral("Films & TV"));
        harness.volumes.online.insert(picked + QStringLiteral("/Films & TV"));
        // Begins an inspection of the same path that the result below is for, as choosing the
        // folder would; applyInspection then plays the part of the inspection finishing.
        view->wizard().inspect(picked);
        Inspection inspection;
        inspection.path = picked;
        inspection.canSave = true;
        inspection.suggestion = Suggestion{picked, picked + QStringLiteral("/Films & TV"), 95, 100};
        view->wizard().applyInspection(inspection);
        QCOMPARE(view->wizard().content().screen, Screen::confirm);
    }
};

// The form for a web server, in the same order of construction and destruction as SettingsPage.
struct WebPage
{
    Harness harness;
    MainWindowNavigator navigator{*harness.settings, *harness.manager};
    ConnectWebView* view = new ConnectWebView(*harness.settings, *harness.manager, navigator);
    Window window{view};
    WebPage() { AppRouter::shared().setPage(AppRouter::Page::connectWeb()); }
    void fill()
    {
        const QList<std::pair<const char*, const char*>> values{
            {"FTP host", "ftp.example.com"},
            {"Username", "tv"},
            {"Password", "secret"},
            {"Index file path", "/media/media-index.json"},
            {"Public URL", "https://example.com/media/"}};
        // The labels are the fields' accessible names. These keys go straight to each field
        // through QTest and not through the X server: filling the form is preparation here, not
        // the subject of the test.
        for (const auto& [label, value] : values)
            QTest::keyClicks(named<QLineEdit>(view, label), value);
        QVERIFY(view->form().ready());
    }
};

// Where a control shows on the whole page, scrolled part included: the position in the scrolled
// content for a control in it, below the content's end for one under the scroll area.
QRect onPage(QWidget* page, QWidget* control)
{
    // For a control inside a scroll area, the position in the content does not change as the page
    // scrolls, which makes positions taken at different moments comparable. A control below the
    // area is moved down by the part of the content that does not fit: with content 900 high in a
    // viewport of 400, a button at 430 counts as being at 930.
    for (QScrollArea* scroll : page->findChildren<QScrollArea*>()) {
        QWidget* content = scroll->widget();
        const QPoint origin = scroll->mapTo(page, QPoint(0, 0));
        if (content && content->isAncestorOf(control))
            return QRect(control->mapTo(content, QPoint(0, 0)) + origin, control->size());
        const QRect rect(control->mapTo(page, QPoint(0, 0)), control->size());
        if (rect.top() >= origin.y() + scroll->height())
            return rect.translated(0, content->height() - scroll->viewport()->height());
    }
    return QRect(control->mapTo(page, QPoint(0, 0)), control->size());
}

// Looks at the nearest scroll area around the control and demands that the whole control lies
// inside its viewport; a partly cut one fails. A control outside any scroll area counts as in
// view.
bool inView(QWidget* control)
{
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            return scroll->viewport()->rect().contains(shown);
        }
    }
    return true;
}

// Names a widget in failure messages by its class and its accessible name, or a button's text when
// that name is empty. The widget must not be null.
QString describe(QWidget* widget)
{
    QString text = widget->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && text.isEmpty())
        text = button->text();
    return QStringLiteral("%1 “%2”").arg(widget->metaObject()->className(), text);
}

} // namespace

// Each test puts a page in an active window, sends it input from outside and waits for the effect
// on the settings, the router or the form. Where something must not happen, it first waits for an
// effect that does come, or lets the events settle, and then compares; an immediate comparison
// would pass before the key had even arrived.
class TestScreenInput : public QObject
{
    Q_OBJECT

private slots:
    // A fixed style keeps the sizes and the behaviour of the controls from depending on the
    // desktop the test runs on.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void settingsReturnPressesTheFocusedButtonAndSavesFromAField()
    {
        SettingsPage page;
        AppSettings& settings = *page.harness.settings;
        const int saved = settings.port();
        QSpinBox* port = named<QSpinBox>(page.view, QStringLiteral("Port"));
        port->setFocus();
        // Selects the old number, so that the digits typed next replace it instead of adding to
        // it.
        key(QStringLiteral("ctrl+a"));
        type(QStringLiteral("8123"));
        // The form must hold the new port before Cancel is pressed; otherwise the unchanged
        // setting below would not show that Cancel dropped it.
        QVERIFY(waitUntil([&] { return page.view->form().port == 8123; }));

        // Tab on to Cancel and press Return there: Cancel, not Save.
        QPushButton* cancel = named<QPushButton>(page.view, QStringLiteral("Cancel"));
        QVERIFY(tabTo(cancel));
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([] { return AppRouter::shared().page() == AppRouter::Page::home(); }));
        QCOMPARE(settings.port(), saved);
        // A save would also touch the server, and that could show a little later than the change
        // of page.
        settle();
        QCOMPARE(page.harness.manager->status(), ServerManager::Status::stopped());

        // Return on Copy copies and stays.
        AppRouter::shared().setPage(AppRouter::Page::settings());
        // Emptied first, so that the address can only have come from the key press.
        QGuiApplication::clipboard()->clear();
        QPushButton* copy = named<QPushButton>(page.view, QStringLiteral("Copy"));
        copy->setFocus();
        // The keypad's Enter is a key of its own in Qt, apart from Return, so both are used in
        // these tests.
        key(QStringLiteral("KP_Enter"));
        QVERIFY(waitUntil([&] {
            return QGuiApplication::clipboard()->text() == page.harness.manager->lanURL();
        }));
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::settings());

        // An open list takes Escape: the page stays.
        QComboBox* originals =
            named<QComboBox>(page.view, QStringLiteral("After converting, the originals"));
        originals->setFocus();
        key(QStringLiteral("space"));
        QVERIFY(waitUntil([&] { return originals->view()->isVisible(); }));
        key(QStringLiteral("Escape"));
        QVERIFY(waitUntil([&] { return !originals->view()->isVisible(); }));
        // The list closes before this point. The pause gives the page the time to react to the
        // same Escape, which it must not do.
        settle();
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::settings());

        // In a field that does not use it, Return is the page's: it saves.
        port->setFocus();
        key(QStringLiteral("ctrl+a"));
        type(QStringLiteral("8124"));
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([&] { return settings.port() == 8124; }));
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
    }

    void wizardReturnOnBackGoesBack()
    {
        SetupPage page;
        page.confirm();
        QVERIFY(saveScreenshot(page.view, QStringLiteral("setup-confirm-ampersand"), false));
        // Goes backwards from the screen's focus, so Shift+Tab is covered too.
        QVERIFY(tabTo(named<QPushButton>(page.view, QStringLiteral("Back")), true));
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([&] { return page.view->wizard().content().screen == Screen::picker; }));
        // Going back must choose nothing: the folder is still the one the harness began with.
        QCOMPARE(page.harness.settings->mediaRoot(), page.harness.media.path());

        // Shown anew, the screen gives the focus to its default button: Return chooses it, as it
        // would on nothing.
        page.confirm();
        QPushButton* use = named<QPushButton>(page.view, QStringLiteral("Use “Films & TV”"));
        QVERIFY(use);
        QVERIFY(waitUntil([&] { return focused() == use; }));
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([&] { return page.view->wizard().content().screen == Screen::onAir; }));
        // The suggested folder is saved, not the one above it that was picked.
        QCOMPARE(page.harness.settings->mediaRoot(),
                 page.harness.media.path() + QStringLiteral("/Tom & Jerry/Films & TV"));

        // The screen redrawn as the server comes up keeps the focus on the same button.
        QVERIFY(tabTo(named<QPushButton>(page.view, QStringLiteral("Cancel"))));
        QVERIFY(page.harness.waitForStatus(ServerManager::Status::Kind::running));
        QVERIFY(waitUntil([&] {
            return page.view->wizard().content().status->tone == SetupContent::Tone::green;
        }));
        // The button is looked up anew on each try, since the redraw may have replaced it; a
        // pointer kept from before could be stale.
        QVERIFY(waitUntil(
            [&] { return focused() == named<QPushButton>(page.view, QStringLiteral("Cancel")); }));
        // Shows that the focus is of real use after the redraw: the key must still reach Cancel.
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([] { return AppRouter::shared().page() == AppRouter::Page::home(); }));
    }

    void webFormReturnOnCancelSavesNothing()
    {
        WebPage page;
        page.fill();
        QLineEdit* host = named<QLineEdit>(page.view, QStringLiteral("FTP host"));
        host->setFocus();
        QVERIFY(tabTo(named<QPushButton>(page.view, QStringLiteral("Cancel"))));
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([] { return AppRouter::shared().page() == AppRouter::Page::home(); }));
        QVERIFY(!page.harness.settings->ftp().isSet());
        // The form never left editing, so Cancel did not start a connection that would have ended
        // without saving.
        QCOMPARE(page.view->form().phase(), ConnectWebContent::Phase::editing);

        // Comes back to the same view, whose fields still hold what fill() typed; this time Return
        // is pressed in a field and has to submit the form.
        AppRouter::shared().setPage(AppRouter::Page::connectWeb());
        named<QLineEdit>(page.view, QStringLiteral("Public URL"))->setFocus();
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil(
            [&] { return page.view->form().phase() != ConnectWebContent::Phase::editing; }));
        QVERIFY(page.harness.settings->ftp().isSet());
    }

    void returnActivatesAFocusedVolumeRowOrTile()
    {
        {
            // The braces end the wizard's page and its window before the home page's window opens,
            // so the two do not compete for the focus.
            SetupPage page;
            auto* row = named<QAbstractButton>(page.view, QStringLiteral("Tom & Jerry"));
            QVERIFY(row);
            row->setFocus();
            key(QStringLiteral("Return"));
            QVERIFY(waitUntil([&] { return !page.inspected.isEmpty(); }));
            QCOMPARE(page.inspected, QStringList{"/media/tom/Tom & Jerry"});
        }
        Harness harness;
        // The harness begins with a folder. Without it, and with no web server set, the home page
        // has no source and offers its tiles for adding one.
        harness.settings->setMediaRoot(std::nullopt);
        MainWindowNavigator navigator(*harness.settings, *harness.manager);
        auto* home = new HomeView(*harness.settings, *harness.manager, navigator, nullptr,
                                  [](const QString&) {});
        Window window(home);
        AppRouter::shared().setPage(AppRouter::Page::home());
        auto* tile = named<QAbstractButton>(home, QStringLiteral("Connect Web Server"));
        QVERIFY(tile);
        tile->setFocus();
        key(QStringLiteral("KP_Enter"));
        QVERIFY(
            waitUntil([] { return AppRouter::shared().page() == AppRouter::Page::connectWeb(); }));
    }

    // Inside the main window, below its header and in scroll areas, the keys still reach the page;
    // a focused header button is pressed by Return as well.
    void keysReachThePagesOfTheMainWindow()
    {
        Harness harness;
        AppWindowView window(*harness.settings, *harness.manager, nullptr, testWebViews(), nullptr);
        window.resize(760, 560);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AppRouter::shared().setPage(AppRouter::Page::settings());
        // Looked up below body(), the part of the window that holds the current page, while the
        // header's "Home" button further down is searched from the window itself.
        QSpinBox* port = named<QSpinBox>(window.body(), QStringLiteral("Port"));
        QVERIFY(port);
        port->setFocus();
        key(QStringLiteral("ctrl+a"));
        type(QStringLiteral("8125"));
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([&] { return harness.settings->port() == 8125; }));
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());

        AppRouter::shared().setPage(AppRouter::Page::setup());
        QPushButton* home = named<QPushButton>(&window, QStringLiteral("Home"));
        QVERIFY(home);
        home->setFocus();
        key(QStringLiteral("Return"));
        QVERIFY(waitUntil([] { return AppRouter::shared().page() == AppRouter::Page::home(); }));
        AppRouter::shared().setPage(AppRouter::Page::setup());
        // The page has to be in place before Escape is sent, or the key would go to the page shown
        // before it.
        QVERIFY(waitUntil([&] { return window.body()->findChild<SetupWizardView*>(); }));
        key(QStringLiteral("Escape"));
        QVERIFY(waitUntil([] { return AppRouter::shared().page() == AppRouter::Page::home(); }));
    }

    void wheelScrollsTheSettingsPageInsteadOfItsChoices()
    {
        SettingsPage page;
        AppSettings& settings = *page.harness.settings;
        // With nothing to scroll the bar could not move, and the checks below would fail for a
        // reason that has nothing to do with the wheel.
        QScrollBar* bar = page.scroll()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QComboBox* keepAwake =
            named<QComboBox>(page.view, QStringLiteral("Keep this computer awake"));
        QSpinBox* port = named<QSpinBox>(page.view, QStringLiteral("Port"));
        const KeepAwakeMode mode = settings.keepAwake();
        const int typedPort = page.view->form().port;
        // Gives the focus to a third control, so that neither the list nor the number field has it
        // when the wheel turns over them.
        named<QPushButton>(page.view, QStringLiteral("Copy"))->setFocus();

        for (QWidget* control : {static_cast<QWidget*>(keepAwake), static_cast<QWidget*>(port)}) {
            bar->setValue(0);
            // Brings the control under the pointer's reach from a known start. The bar must not be
            // at its end afterwards, since the wheel is expected to move it further down.
            page.scroll()->ensureWidgetVisible(control, 0, 0);
            QTest::qWait(50);
            const int before = bar->value();
            wheelDownOver(control, 3);
            QVERIFY2(waitUntil([&] { return bar->value() > before; }),
                     qPrintable(describe(control)));
            settle();
            // As the page scrolls under the resting pointer, other controls can come to lie
            // beneath it. So both settings and the port are compared each time, not just the
            // control the turns began on.
            QCOMPARE(settings.keepAwake(), mode);
            QCOMPARE(page.view->form().port, typedPort);
            QCOMPARE(page.view->form().originalsMode, QStringLiteral("keep"));
        }

        // The choice the user is on takes the wheel.
        bar->setValue(0);
        keepAwake->setFocus();
        QVERIFY(waitUntil([&] { return inView(keepAwake); }));
        // One turn down chooses the next entry, so the mode the test starts from must have another
        // one below it.
        wheelDownOver(keepAwake, 1);
        QVERIFY(waitUntil([&] { return settings.keepAwake() != mode; }));
    }

    // An alert as the window manager frames it, title bar included, light and dark; Return and
    // Escape on it are Cancel's.
    void alertsInTheirFrame()
    {
        for (const bool dark : {false, true}) {
            useTheme(dark);
            QWidget parent;
            parent.resize(700, 520);
            parent.show();
            QVERIFY(QTest::qWaitForWindowActive(&parent));
            const Confirmation::Alert alert = Confirmation::make(
                &parent, QStringLiteral("Delete the originals?"),
                QStringLiteral("These are your files as they were before converting. Deleting "
                               "them can't be undone. The converted copies stay and keep "
                               "playing."),
                QStringLiteral("Delete"));
            // Turns null when the box is destroyed, which lets the wait below see that the alert
            // closed and deleted itself.
            QPointer<QMessageBox> box = alert.box;
            bool deleted = false;
            // The clicked button is noted while the box still exists, because after the wait below
            // it can no longer be asked.
            QObject::connect(box, &QMessageBox::finished, &parent,
                             [&] { deleted = box->clickedButton() == alert.destructive; });
            // Unlike exec(), open() returns at once, so the test can go on to photograph the alert
            // and send it keys.
            box->open();
            QVERIFY(QTest::qWaitForWindowActive(box));
            settle();
            // Under load the window manager's frame can come a little after the activation.
            QVERIFY(waitUntil([&] { return box->frameGeometry().height() > box->height(); }));
            // The picture is taken from the screen at the frame's rectangle, because grabbing the
            // widget would leave out the title bar that the window manager draws.
            const QRect frame = box->frameGeometry();
            QVERIFY(QGuiApplication::primaryScreen()
                        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                        .save(screenshotPath(dark ? "alert-framed-dark" : "alert-framed-light")));
            // One key for each theme, so the two rounds together cover Return and Escape.
            key(dark ? QStringLiteral("Escape") : QStringLiteral("Return"));
            QVERIFY(waitUntil([&] { return !box; }));
            QVERIFY(!deleted);
        }
        // The theme belongs to the whole application, so the dark one is taken back for the tests
        // that follow.
        useTheme(false);
    }

    void tabFollowsTheScreenAndKeepsTheFocusInView_data()
    {
        QTest::addColumn<QString>("screen");
        for (const char* screen : {"settings", "home", "home without sources", "setup picker",
                                   "setup confirm", "web form"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }
    void tabFollowsTheScreenAndKeepsTheFocusInView()
    {
        QFETCH(QString, screen);
        // Only the objects of the chosen screen are filled in. They are declared here so that they
        // outlive the branches, and homeWindow comes last so that it is destroyed before the
        // navigator and the harness its page uses.
        std::unique_ptr<SettingsPage> settings;
        std::unique_ptr<SetupPage> setup;
        std::unique_ptr<WebPage> web;
        std::unique_ptr<Harness> harness;
        std::unique_ptr<MainWindowNavigator> navigator;
        std::unique_ptr<Window> homeWindow;
        QWidget* page = nullptr;
        if (screen == "settings") {
            settings = std::make_unique<SettingsPage>();
            FtpSettings ftp;
            ftp.host = QStringLiteral("ftp.example.org");
            ftp.user = QStringLiteral("me");
            ftp.password = QStringLiteral("pw");
            ftp.indexPath = QStringLiteral("/index.json");
            ftp.publicURL = QStringLiteral("https://videos.example.com/media/");
            settings->harness.settings->setFtp(ftp);
            page = settings->view;
        } else if (screen.startsWith("home")) {
            harness = std::make_unique<Harness>();
            FtpSettings ftp;
            ftp.host = QStringLiteral("ftp.example.org");
            ftp.user = QStringLiteral("me");
            ftp.password = QStringLiteral("pw");
            ftp.indexPath = QStringLiteral("/index.json");
            harness->settings->setFtp(ftp);
            navigator =
                std::make_unique<MainWindowNavigator>(*harness->settings, *harness->manager);
            page = new HomeView(*harness->settings, *harness->manager, *navigator, nullptr,
                                [](const QString&) {});
            // A low window, so that keeping the focus in view can call for scrolling.
            homeWindow = std::make_unique<Window>(page, QSize(700, 420));
        } else if (screen.startsWith("setup")) {
            setup = std::make_unique<SetupPage>();
            if (screen == "setup confirm")
                setup->confirm();
            page = setup->view;
        } else {
            web = std::make_unique<WebPage>();
            web->fill();
            page = web->view;
        }
        settle();

        QList<QWidget*> order;
        // Walks the focus round with Tab until a control comes up for the second time; sixty
        // presses bound the walk. The control focused at the start enters the list only when Tab
        // comes back to it.
        for (int i = 0; i < 60; ++i) {
            QWidget* before = focused();
            key(QStringLiteral("Tab"));
            QVERIFY(waitUntil([before] { return focused() != before; }, 2000));
            QWidget* now = focused();
            // The focus must not stop on a scroll area itself, where a user would see no control
            // marked and would have to press Tab once more.
            QVERIFY2(!qobject_cast<QAbstractScrollArea*>(now), qPrintable(describe(now)));
            QVERIFY2(waitUntil([now] { return inView(now); }), qPrintable(describe(now)));
            if (order.contains(now))
                break;
            order << now;
        }
        // A walk that goes round one or two controls would pass the order check below almost by
        // itself.
        QVERIFY(order.size() >= 3);
        // The cycle read from its top-left control on: each next one is further down, or to the
        // right on the same line.
        const auto first =
            std::min_element(order.begin(), order.end(), [&](QWidget* a, QWidget* b) {
                const QRect ra = onPage(page, a), rb = onPage(page, b);
                return std::pair(ra.top(), ra.left()) < std::pair(rb.top(), rb.left());
            });
        // The walk starts wherever the focus was, so the list is turned to begin at the top-left
        // control: C, D, A, B becomes A, B, C, D. The step from the last control back to the first
        // is not compared.
        std::rotate(order.begin(), first, order.end());
        for (int i = 1; i < order.size(); ++i) {
            const QRect a = onPage(page, order[i - 1]);
            const QRect b = onPage(page, order[i]);
            // Two controls share a line when their middles are less than half the smaller height
            // apart. With heights of 30 and 40 the limit is 15: middles 10 apart are on one line,
            // 20 apart are not. Comparing the top edges instead would split a line of controls
            // that differ in height.
            const bool sameLine =
                std::abs(a.center().y() - b.center().y()) < std::min(a.height(), b.height()) / 2;
            const bool follows = sameLine ? b.left() > a.left() : b.center().y() > a.center().y();
            QVERIFY2(follows, qPrintable(describe(order[i - 1]) + " → " + describe(order[i])));
        }
    }
};

int main(int argc, char** argv)
{
    return runWebViewTest<TestScreenInput>(argc, argv);
}

#include "tst_ScreenInput.moc"
