// The settings page as the user sees and drives it: its wiring to the models, its keys, its
// confirmations, its accessible names, and how it looks in a light and a dark palette.
#include "screens/ScreenPalettes.h"
#include "screens/SettingsModels.h"
#include "screens/SettingsView.h"
#include "screens/TextFit.h"
#include "screens/widgets/ButtonRole.h"
#include "shell/AppWindow.h"
#include "shell/MainWindowNavigator.h"
#include "windows/AppRouter.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

using namespace telvane;
using namespace telvane::test;

namespace {

// A button's label as it reads on screen: "&x" marks a mnemonic, "&&" is an ampersand.
QString visibleLabel(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

template <typename T> T* find(QWidget* root, const QString& text)
{
    for (T* widget : root->findChildren<T*>()) {
        if constexpr (std::is_base_of_v<QAbstractButton, T>) {
            if (visibleLabel(widget->text()) == text && widget->isVisibleTo(root))
                return widget;
        } else if (widget->accessibleName() == text && widget->isVisibleTo(root)) {
            return widget;
        }
    }
    return nullptr;
}

QStringList visibleTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root))
            texts << label->text();
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root))
            texts << visibleLabel(button->text());
    for (QComboBox* box : root->findChildren<QComboBox*>())
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    for (QLineEdit* field : root->findChildren<QLineEdit*>())
        texts << field->placeholderText();
    return texts;
}

} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsModels> m_models;
    std::unique_ptr<MainWindowNavigator> m_navigator;
    RecordingWorkspace m_workspace;
    std::unique_ptr<QWidget> m_window;
    SettingsView* m_view = nullptr;

    AppSettings& settings() { return *m_models->settings; }

    void showView()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(760, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = std::make_unique<MainWindowNavigator>(settings(), *m_models->server);
        m_view = new SettingsView(settings(), *m_models->server, *m_navigator, &m_workspace,
                                  m_window.get());
        layout->addWidget(m_view);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        AppRouter::shared().setPage(AppRouter::Page::settings());
    }

    QPushButton* button(const QString& text) { return find<QPushButton>(m_view, text); }

    QMessageBox* waitForConfirmation()
    {
        waitUntil([this] { return m_view->confirmation() && m_view->confirmation()->isVisible(); });
        return m_view->confirmation();
    }

    void startServer()
    {
        m_models->server->start(true);
        QVERIFY2(waitUntil([this] { return m_models->running(); }, 20000),
                 qPrintable(m_models->server->status().message()));
    }

private slots:
    void init()
    {
        m_models = std::make_unique<SettingsModels>();
        m_workspace = RecordingWorkspace();
    }
    void cleanup()
    {
        // "Add a Video Folder…" brings up the main window on this test's models.
        delete AppWindow::shared().window();
        m_window.reset();
        m_models.reset();
    }

    void looksRightInLightAndDark_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void looksRightInLightAndDark()
    {
        QFETCH(bool, dark);
        m_models = std::make_unique<SettingsModels>(true);
        const QPalette original = QApplication::palette();
        auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        QApplication::setStyle(screenStyle());
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        FtpSettings ftp;
        ftp.host = QStringLiteral("ftp.example.org");
        ftp.user = QStringLiteral("me");
        ftp.password = QStringLiteral("pw");
        ftp.indexPath = QStringLiteral("/public_html/media/media-index.json");
        ftp.publicURL = QStringLiteral("https://videos.example.com/k/abc123/media/");
        settings().setFtp(ftp);
        showView();

        // The masked key segment never reaches the screen.
        const QStringList texts = visibleTexts(m_view);
        QVERIFY(texts.contains(QStringLiteral("https://videos.example.com/k/…/media/")));
        QVERIFY(!texts.join(u'\n').contains(QStringLiteral("abc123")));
        QVERIFY(texts.contains(SettingsContent::keepAwakeNoteFor(KeepAwakeMode::always, true)));

        for (int page = 0; page < 2; ++page) {
            auto* scroll = m_view->findChild<QScrollArea*>();
            scroll->verticalScrollBar()->setValue(page ? scroll->verticalScrollBar()->maximum()
                                                       : 0);
            QTest::qWait(50);
            const QString file =
                screenshotPath(QStringLiteral("settings-%1-%2")
                                   .arg(dark ? "dark" : "light", page ? "bottom" : "top"));
            QVERIFY(m_window->grab().save(file));
            qInfo().noquote() << "screenshot:" << file;
        }
    }

    // Every text of the page whole, at every width, in the states that change its texts: the
    // longer keep-awake note on a laptop, the web library's row, a running server's address.
    void textsFitAtEveryWidth_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void textsFitAtEveryWidth()
    {
        QFETCH(bool, dark);
        m_models = std::make_unique<SettingsModels>(true);
        const QPalette original = QApplication::palette();
        auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
        QApplication::setStyle(screenStyle());
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        showView();
        auto* scroll = m_view->findChild<QScrollArea*>();
        QStringList problems;
        // Each text changes while the page is shown at that width, as the user sees it change.
        const auto look = [&](const QString& name, const QString& at) {
            for (const bool bottom : {false, true}) {
                QApplication::processEvents();
                scroll->verticalScrollBar()->setValue(
                    bottom ? scroll->verticalScrollBar()->maximum() : 0);
                problems << problemsHere(m_window.get(),
                                         name + (bottom ? QStringLiteral("-bottom") : QString()),
                                         at, dark);
            }
        };
        FtpSettings ftp;
        ftp.host = QStringLiteral("ftp.example.org");
        ftp.user = QStringLiteral("me");
        ftp.password = QStringLiteral("pw");
        ftp.indexPath = QStringLiteral("/public_html/media/media-index.json");
        ftp.publicURL = QStringLiteral("https://videos.example.com/k/abc123/media/");
        for (int width : screenWidths()) {
            const QString at = resizeTo(m_window.get(), width, 900);
            settings().setFtp({});
            for (KeepAwakeMode mode : allKeepAwakeModes()) {
                settings().setKeepAwake(mode);
                look(QStringLiteral("settings-fit-") + rawText(mode), at);
            }
            settings().setFtp(ftp);
            look(QStringLiteral("settings-fit-web"), at);
        }
        startServer();
        problems << layoutProblems(m_window.get(), QStringLiteral("settings-fit-running"), dark);
        QVERIFY(reportProblems(problems));
    }

    // Only this platform's words: no other desktop's names in any text on the page.
    void speaksInThisPlatformsWords()
    {
        showView();
        const QString all = visibleTexts(m_view).join(u'\n');
        for (const char* word :
             {"Mac", "Finder", "Dock", "keychain", "Keychain", "Cmd-Tab", "menu bar"})
            QVERIFY2(!all.contains(QLatin1String(word)), word);
        for (const char* text :
             {"This computer on your network", "Show in the taskbar while a window is open",
              "Keep this computer awake", "Folder on this computer",
              "Free at https://www.themoviedb.org → Settings → API. Kept in your keyring."})
            QVERIFY2(all.contains(QString::fromUtf8(text)), text);
    }

    void everyControlIsNamedByItsLabel()
    {
        showView();
        QHash<QWidget*, QString> labelOf;
        for (QLabel* label : m_view->findChildren<QLabel*>())
            if (label->buddy())
                labelOf.insert(label->buddy(), label->text());
        QStringList names;
        for (QWidget* widget : m_view->findChildren<QWidget*>()) {
            const bool field = qobject_cast<QLineEdit*>(widget) ||
                               qobject_cast<QComboBox*>(widget) || qobject_cast<QSpinBox*>(widget);
            auto* button = qobject_cast<QAbstractButton*>(widget);
            if ((!field && !button) || !widget->isVisibleTo(m_view) ||
                widget->parent()->inherits("QSpinBox"))
                continue;
            const QString label = button ? visibleLabel(button->text()) : labelOf.value(widget);
            QVERIFY2(!label.isEmpty(), qPrintable(widget->accessibleName()));
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(accessible);
            if (qobject_cast<QComboBox*>(widget)) {
                // A choice's name is its current option here; its label comes as a relation.
                QStringList related;
                for (const auto& relation : accessible->relations(QAccessible::Label))
                    related << relation.first->text(QAccessible::Name);
                QVERIFY2(related.contains(label), qPrintable(label));
            } else {
                QCOMPARE(accessible->text(QAccessible::Name), label);
            }
            names << label;
        }
        for (const char* label :
             {"Port", "Viewer password (optional)", "Your own Anthropic API key (optional)",
              "TMDB API Read Access Token", "FTP host", "Username", "Password", "Index file path",
              "Public URL", "Keep this computer awake", "After converting, the originals",
              "Save & Restart Server", "Show in File Manager", "Change…", "Use FTPS"})
            QVERIFY2(names.contains(QString::fromUtf8(label)), qPrintable(names.join(" / ")));
        QCOMPARE(names.count(QStringLiteral("Port")), 2);
        for (const char* secure :
             {"Viewer password (optional)", "Your own Anthropic API key (optional)",
              "TMDB API Read Access Token", "Password"})
            QCOMPARE(find<QLineEdit>(m_view, secure)->echoMode(), QLineEdit::Password);
    }

    void addressCaptionFollowsTypingAndCancelDiscardsIt()
    {
        showView();
        const int saved = settings().port();
        QSpinBox* port = find<QSpinBox>(m_view, QStringLiteral("Port"));
        port->setFocus();
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("81"));
        QVERIFY(
            visibleTexts(m_view).contains(QStringLiteral("Apple TV address: http://den.local:81")));
        QTest::keyClicks(port, QStringLiteral("23"));
        QVERIFY(visibleTexts(m_view).contains(
            QStringLiteral("Apple TV address: http://den.local:8123")));

        // The taskbar toggle acts at once and stays as it was set; the typed port is dropped.
        QCheckBox* taskbar =
            find<QCheckBox>(m_view, QStringLiteral("Show in the taskbar while a window is open"));
        QVERIFY(!taskbar->isChecked());
        taskbar->click();
        QVERIFY(settings().showInDock());
        QTest::keyClick(port, Qt::Key_Escape);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
        QVERIFY(settings().showInDock());
        QVERIFY(m_models->home.preferenceBytes().contains("tl_showInDock=true"));
        QCOMPARE(settings().port(), saved);
        QCOMPARE(m_models->server->status(), ServerManager::Status::stopped());
    }

    void returnSavesTheTypedValues()
    {
        showView();
        // Return in an open choice picks the option; it does not save the page.
        QComboBox* originals =
            find<QComboBox>(m_view, QStringLiteral("After converting, the originals"));
        originals->setFocus();
        originals->showPopup();
        QVERIFY(waitUntil([originals] { return originals->view()->isVisible(); }));
        QTest::keyClick(originals->view(), Qt::Key_Down);
        QTest::keyClick(originals->view(), Qt::Key_Return);
        QVERIFY(waitUntil([originals] { return !originals->view()->isVisible(); }));
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::settings());
        QCOMPARE(m_view->form().originalsMode, QStringLiteral("trash"));
        QVERIFY(settings().keepOriginals());

        QLineEdit* password = find<QLineEdit>(m_view, QStringLiteral("Viewer password (optional)"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral(" letmein "));
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
        QCOMPARE(settings().viewerPassword(), QStringLiteral("letmein"));
        QVERIFY(!settings().keepOriginals());
        // Save starts the server that was not running.
        QVERIFY(waitUntil([this] { return m_models->running(); }, 20000));
    }

    void reopenedPageStartsFromTheModel()
    {
        settings().setTmdbKey(QStringLiteral("eyJ.saved"));
        showView();
        QLineEdit* token = find<QLineEdit>(m_view, QStringLiteral("TMDB API Read Access Token"));
        QCOMPARE(token->text(), QStringLiteral("eyJ.saved"));
        token->setFocus();
        QTest::keyClicks(token, QStringLiteral("-typed"));
        QCOMPARE(m_view->form().tmdbKey, QStringLiteral("eyJ.saved-typed"));
        m_window->hide();
        m_window->show();
        QCOMPARE(token->text(), QStringLiteral("eyJ.saved"));
        QCOMPARE(m_view->form().tmdbKey, QStringLiteral("eyJ.saved"));
    }

    // A port reads as every port is written, "3000", whatever the locale's group separator; a
    // field set whole (by a screen reader, by voice input) counts as typed.
    void portsWithoutSeparatorsAndFieldsFollowTheirText()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        settings().setPort(3000);
        FtpSettings ftp;
        ftp.port = 2121;
        settings().setFtp(ftp);
        showView();
        QList<QSpinBox*> ports;
        for (QSpinBox* box : m_view->findChildren<QSpinBox*>())
            if (box->accessibleName() == QStringLiteral("Port"))
                ports << box;
        QCOMPARE(ports.size(), 2);
        QCOMPARE(ports.at(0)->text(), QStringLiteral("3000"));
        QCOMPARE(ports.at(1)->text(), QStringLiteral("2121"));

        find<QLineEdit>(m_view, QStringLiteral("TMDB API Read Access Token"))
            ->setText(QStringLiteral("eyJ.spoken"));
        QCOMPARE(m_view->form().tmdbKey, QStringLiteral("eyJ.spoken"));
        find<QLineEdit>(m_view, QStringLiteral("FTP host"))->setText(QStringLiteral("ftp.spoken"));
        QCOMPARE(m_view->form().ftp.host, QStringLiteral("ftp.spoken"));
    }

    void theOtherImmediateControls()
    {
        settings().setMediaRoot(std::nullopt);
        showView();
        find<QCheckBox>(m_view, QStringLiteral("Start Telvane Server at login"))->click();
        QCOMPARE(m_models->loginItem.requests, QList<bool>{true});
        QComboBox* keepAwake = find<QComboBox>(m_view, QStringLiteral("Keep this computer awake"));
        QCOMPARE(keepAwake->currentText(), QStringLiteral("While serving"));
        keepAwake->setCurrentIndex(2);
        emit keepAwake->activated(2);
        QCOMPARE(settings().keepAwake(), KeepAwakeMode::off);
        QVERIFY(visibleTexts(m_view).contains(
            QStringLiteral("The computer may sleep when idle, and the channels stop until it "
                           "wakes.")));
        // A change from elsewhere shows here too, and so does a battery that appears.
        settings().setKeepAwake(KeepAwakeMode::onPower);
        QCOMPARE(keepAwake->currentText(), QStringLiteral("While serving, when plugged in"));
        m_models->power.battery = true;
        emit m_models->power.changed();
        QVERIFY(waitUntil([this] {
            return visibleTexts(m_view).contains(
                SettingsContent::keepAwakeNoteFor(KeepAwakeMode::onPower, true));
        }));

        button(QStringLiteral("Copy"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), m_models->server->lanURL());
        button(QStringLiteral("Show Log"))->click();
        QCOMPARE(m_workspace.opened, QList<QUrl>{QUrl::fromLocalFile(settings().logFile())});

        QVERIFY(!button(QStringLiteral("Remove")));
        button(QStringLiteral("Add a Video Folder…"))->click();
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::setup());
        QVERIFY(AppWindow::shared().window() && AppWindow::shared().window()->isVisible());
    }

    void folderRowFollowsTheFolderAndItsRemovalIsConfirmed()
    {
        const QString root = m_models->folder.path() + QStringLiteral("/Movies");
        startServer();
        showView();
        QVERIFY(visibleTexts(m_view).contains(QStringLiteral("Movies · Folder on this computer")));
        button(QStringLiteral("Show in File Manager"))->click();
        QCOMPARE(m_workspace.revealed, QStringList{root});

        QDir(root).removeRecursively();
        settings().refreshFolderStatus();
        QVERIFY(visibleTexts(m_view).contains(QStringLiteral("Offline: is the drive plugged in?")));
        QVERIFY(!button(QStringLiteral("Show in File Manager"))->isEnabled());

        button(QStringLiteral("Remove"))->click();
        QMessageBox* box = waitForConfirmation();
        QVERIFY(box);
        // The question shows in the alert itself, not only in a title bar the desktop may not draw.
        QCOMPARE(box->windowTitle(), QStringLiteral("Remove this source?"));
        QCOMPARE(box->text(), QStringLiteral("Remove this source?"));
        QVERIFY(box->informativeText().startsWith(
            QStringLiteral("This computer stops serving its videos")));
        box->button(QMessageBox::Cancel)->click();
        QVERIFY(waitUntil([this] { return !m_view->confirmation(); }));
        QCOMPARE(settings().mediaRoot(), std::optional<QString>(root));
        QVERIFY(m_models->running());

        button(QStringLiteral("Remove"))->click();
        box = waitForConfirmation();
        QAbstractButton* remove = nullptr;
        for (QAbstractButton* candidate : box->buttons())
            if (box->buttonRole(candidate) == QMessageBox::DestructiveRole)
                remove = candidate;
        QVERIFY(remove);
        QCOMPARE(remove->text(), QStringLiteral("Remove"));
        // Drawn as destructive; Cancel is what Return and Escape give.
        QCOMPARE(remove->property("buttonRole").toInt(), int(ButtonRole::destructive));
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
        remove->click();
        QCOMPARE(settings().mediaRoot(), std::nullopt);
        QVERIFY(!QFile::exists(settings().dataDir() + QStringLiteral("/local/config.json")));
        // Stopped and not started again: there is nothing left to serve.
        QVERIFY(waitUntil(
            [this] { return m_models->server->status() == ServerManager::Status::stopped(); },
            10000));
        QTest::qWait(500);
        QCOMPARE(m_models->server->status(), ServerManager::Status::stopped());
        QVERIFY(button(QStringLiteral("Add a Video Folder…")));
        QVERIFY(visibleTexts(m_view).contains(QStringLiteral("None")));
    }

    void removingTheWebLibraryEmptiesItsFields()
    {
        FtpSettings ftp;
        ftp.host = QStringLiteral("ftp.example.org");
        ftp.port = 2121;
        ftp.user = QStringLiteral("me");
        ftp.password = QStringLiteral("pw");
        ftp.indexPath = QStringLiteral("/index.json");
        ftp.publicURL = QStringLiteral("https://videos.example.com/media/");
        settings().setFtp(ftp);
        showView();
        QLineEdit* host = find<QLineEdit>(m_view, QStringLiteral("FTP host"));
        QCOMPARE(host->text(), ftp.host);
        QVERIFY(visibleTexts(m_view).contains(QStringLiteral("videos.example.com · Web server")));

        // The folder row comes first and has a "Remove" of its own.
        QList<QPushButton*> removes;
        for (QPushButton* candidate : m_view->findChildren<QPushButton*>())
            if (candidate->text() == QStringLiteral("Remove") && candidate->isVisibleTo(m_view))
                removes << candidate;
        QCOMPARE(removes.size(), 2);
        removes.last()->click();
        QMessageBox* box = waitForConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Remove this source?"));
        QVERIFY(box->informativeText().startsWith(
            QStringLiteral("Its settings and password are cleared")));
        for (QAbstractButton* candidate : box->buttons())
            if (box->buttonRole(candidate) == QMessageBox::DestructiveRole)
                candidate->click();
        QCOMPARE(settings().ftp(), FtpSettings());
        QCOMPARE(host->text(), QString());
        QCOMPARE(find<QSpinBox>(m_view, QStringLiteral("Port"))->value(), settings().port());
        QCOMPARE(m_view->form().ftp, FtpSettings());
        int removesLeft = 0;
        for (QPushButton* candidate : m_view->findChildren<QPushButton*>())
            removesLeft +=
                candidate->text() == QStringLiteral("Remove") && candidate->isVisibleTo(m_view);
        QCOMPARE(removesLeft, 1);
        QVERIFY(visibleTexts(m_view).contains(
            QStringLiteral("Optional: fill in Web server library below")));
        // The removal restarts the server, which was not running: it starts.
        QVERIFY(waitUntil([this] { return m_models->running(); }, 20000));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestSettingsView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsView.moc"
