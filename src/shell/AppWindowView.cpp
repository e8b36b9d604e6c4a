/*
 * Turns the router's page and the models' state into widgets. Signals from the router, the server
 * and the settings end in redraw(), which has AppWindowContent compute the target, updates header
 * and banners in place, and swaps the body only when its kind or studio identity changes or its
 * hold state flips. Header and banners are built once in the constructor, while bodies come from
 * makeBody() and are replaced whole. setPagesShown() puts an empty widget in place of a studio
 * page while the window is closed.
 */
#include "shell/AppWindowView.h"

#include "screens/ConnectWebView.h"
#include "screens/HomeView.h"
#include "screens/SettingsView.h"
#include "screens/SetupWizardView.h"
#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/ScrollToFocus.h"
#include "settings/AppSettings.h"
#include "supervision/Station.h"
#include "windows/StudioWebView.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcorotask.h>

namespace telvane {

namespace {

// Hands the label and button back through `text` and `button`, so the caller can wire the click
// and redraw() can fill in the text. Showing and hiding is left to redraw().
QWidget* makeBanner(QWidget* parent, const QColor& tint, QStyle::StandardPixmap icon, QLabel** text,
                    QPushButton** button, const QString& buttonText)
{
    auto* banner = new QFrame(parent);
    // Without this a child widget does not paint its own Window colour, and the tint would not
    // show. The tints are translucent: an alpha of 31 out of 255 is about 12 percent.
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, tint);
    banner->setPalette(palette);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    auto* symbol = new QLabel(banner);
    symbol->setPixmap(banner->style()->standardIcon(icon).pixmap(16, 16));
    *text = new QLabel(banner);
    // The banners quote folder names and failure messages from outside: a name that looks
    // like markup is still a name.
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setWordWrap(true);
    *button = new QPushButton(buttonText, banner);
    row->addWidget(symbol);
    row->addWidget(*text, 1);
    row->addWidget(*button);
    return banner;
}

// A centred column: the content no wider than `maxWidth`.
QWidget* limitWidth(QWidget* content, int maxWidth, int verticalSpace = 0)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, verticalSpace, 0, verticalSpace);
    content->setMaximumWidth(maxWidth);
    // The side stretches have factor 0, so the content, with factor 1, grows first and they share
    // what is left past its maximum. In a holder 860 wide with `maxWidth` 560, each side gets 150.
    row->addStretch();
    row->addWidget(content, 1);
    row->addStretch();
    return holder;
}

QWidget* makeStartingPlaceholder()
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setSpacing(12);
    column->addStretch();
    auto* progress = new QProgressBar(holder);
    // A range from 0 to 0 turns the bar into a moving busy indicator, as there is no count of
    // steps to show.
    progress->setRange(0, 0);
    progress->setMaximumWidth(200);
    progress->setTextVisible(false);
    // In the secondary colour, which reads in either theme (the placeholder colour is a faint
    // grey on a light one).
    auto* text = new CaptionLabel(
        QCoreApplication::translate("telvane::AppWindowView", "Starting the server…"),
        CaptionLabel::Size::body, holder);
    text->setWordWrap(false);
    column->addWidget(progress, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
    return holder;
}

} // namespace

// Both models are kept by reference and must outlive the view. The menu is held by a QPointer, so
// it may be absent or go away earlier.
AppWindowView::AppWindowView(AppSettings& settings, Station& server, Workspace* opener,
                             WebViews& webViews, QMenu* appMenu, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_server(server), m_navigator(settings, server),
      m_opener(opener), m_webViews(webViews), m_appMenu(appMenu)
{
    // No minimum of its own: the window holds the smallest size, and lowers it on a screen with
    // less room, where a body larger than the window would be cut off at its edge.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(12, 6, 12, 6);
    m_homeButton =
        new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), tr("Home"), m_header);
    m_homeButton->setFlat(true);
    connect(m_homeButton, &QPushButton::clicked, this,
            [] { AppRouter::shared().setPage(AppRouter::Page::home()); });
    m_menuButton = new QToolButton(m_header);
    m_menuButton->setText(tr("Menu"));
    m_menuButton->setToolTip(QStringLiteral("Telvane Server"));
    // The tray symbol is drawn light for dark panels; the window header is light.
    m_menuButton->setIcon(QIcon(QStringLiteral(":/icons/telvane-server.svg")));
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    if (appMenu)
        m_menuButton->setMenu(appMenu);
    header->addWidget(m_homeButton);
    header->addStretch();
    header->addWidget(m_menuButton);
    column->addWidget(m_header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_divider = divider;
    column->addWidget(m_divider);

    QPushButton* okButton = nullptr;
    m_portBanner = makeBanner(this, QColor(0, 122, 255, 31), QStyle::SP_MessageBoxInformation,
                              &m_portText, &okButton, tr("OK"));
    // The banner is not hidden here: its visibility follows the station's notice through redraw().
    connect(okButton, &QPushButton::clicked, this, [this] { m_server.clearPortNotice(); });
    m_offlineBanner = makeBanner(this, QColor(255, 149, 0, 38), QStyle::SP_MessageBoxWarning,
                                 &m_offlineText, &m_reconnectButton, tr("Reconnect"));
    // The result is ignored, since the banner follows the settings' own folder state. Passing
    // `this` as context drops the callback if the view is gone by then.
    connect(m_reconnectButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_settings.reconnectVideoFolder(), this, [](bool) {}); });
    QPushButton* noButton = nullptr;
    m_saveBanner = makeBanner(this, QColor(255, 59, 48, 38), QStyle::SP_MessageBoxWarning,
                              &m_saveText, &noButton, QString());
    // The banner goes once a later write has gone through.
    noButton->hide();
    // This sets the order from top to bottom, whatever order the banners were made in. The body
    // goes below them in the first redraw().
    column->addWidget(m_saveBanner);
    column->addWidget(m_portBanner);
    column->addWidget(m_offlineBanner);

    connect(&AppRouter::shared(), &AppRouter::pageChanged, this, &AppWindowView::redraw);
    connect(&m_server, &Station::statusChanged, this, &AppWindowView::followRunning);
    // The braces deduce one member pointer type, so signals listed together must share a
    // signature. statusChanged is connected apart because it goes through followRunning() first.
    for (auto signal : {&Station::portNoticeChanged, &Station::addressChanged})
        connect(&m_server, signal, this, &AppWindowView::redraw);
    for (auto signal : {&AppSettings::mediaRootChanged, &AppSettings::folderOnlineChanged,
                        &AppSettings::remountURLChanged, &AppSettings::saveProblemChanged})
        connect(&m_settings, signal, this, &AppWindowView::redraw);

    // Gives followRunning() a true starting point for its comparison. redraw() comes last because
    // it uses the header and banner pointers, which have no default value.
    m_wasRunning = inputs().running;
    redraw();
}

void AppWindowView::setPagesShown(bool shown)
{
    // The flag starts as true, so the call in the first show does nothing: the constructor has
    // already made the page.
    if (shown == m_pagesShown)
        return;
    m_pagesShown = shown;
    redraw();
}

void AppWindowView::setApplicationMenu(QMenu* menu)
{
    m_appMenu = menu;
    m_menuButton->setMenu(menu);
    redraw();
}

// Reads the models afresh on each call and caches nothing, so redraw() can run on any signal, in
// any order and more than once.
AppWindowContent::Inputs AppWindowView::inputs() const
{
    AppWindowContent::Inputs inputs;
    inputs.running = m_server.status().kind() == Station::Status::Kind::running;
    inputs.portNotice = m_server.portNotice();
    inputs.hasMediaRoot = m_settings.hasMediaRoot();
    inputs.folderOnline = m_settings.folderOnline();
    inputs.hasRemountURL = m_settings.remountURL().has_value();
    inputs.folderName = m_settings.folderName();
    inputs.localURL = m_server.localURL();
    inputs.saveProblem = m_settings.saveProblem();
    return inputs;
}

void AppWindowView::followRunning()
{
    // Only a change of "running" counts: a source page has nothing to show once the server
    // stops, while the folder steps wait for it with the starting placeholder.
    const bool running = inputs().running;
    // Only the step from running to stopped leaves a source page. One opened before the server is
    // up sees false followed by false, and so keeps waiting with the placeholder.
    if (m_wasRunning && !running &&
        AppRouter::shared().page().kind == AppRouter::Page::Kind::source)
        AppRouter::shared().setPage(AppRouter::Page::home());
    m_wasRunning = running;
    redraw();
}

// Leaves the notices out, so a banner that appears over a studio page does not reload it. Other
// bodies have an empty identity, and their kind alone decides.
bool AppWindowView::sameBody(const AppWindowContent& a, const AppWindowContent& b)
{
    return a.body == b.body && a.studioIdentity == b.studioIdentity;
}

void AppWindowView::redraw()
{
    const AppWindowContent content =
        AppWindowContent::compute(AppRouter::shared().page(), inputs());
    // On the home page the header stays only for the menu button; with no menu either, header and
    // divider both go.
    const bool showHeader = content.framed || m_appMenu;
    m_header->setVisible(showHeader);
    m_divider->setVisible(showHeader);
    m_homeButton->setVisible(content.framed);
    m_menuButton->setVisible(bool(m_appMenu));
    m_saveBanner->setVisible(content.saveProblem.has_value());
    m_saveText->setText(content.saveProblem.value_or(QString()));
    m_portBanner->setVisible(content.portNotice.has_value());
    m_portText->setText(content.portNotice.value_or(QString()));
    m_offlineBanner->setVisible(content.offlineText.has_value());
    m_offlineText->setText(content.offlineText.value_or(QString()));
    m_reconnectButton->setVisible(content.reconnectButton);

    // Only studio pages are held. Home, settings and the other bodies survive a close with their
    // widgets intact.
    const bool held = content.body == AppWindowContent::Body::studio && !m_pagesShown;
    // Closing on a studio page flips `held` to true and swaps in an empty widget; reopening flips
    // it back, and makeBody() loads the page again.
    if (!m_hasContent || !sameBody(content, m_content) || held != m_bodyHeld) {
        QWidget* body = held ? new QWidget : makeBody(content);
        m_bodyHeld = held;
        if (m_body) {
            layout()->replaceWidget(m_body, body);
            // The swap can start inside the old body's own handler, as when the home screen's
            // callback sets the page, so deletion waits for the event loop. Hiding takes the old
            // body off the screen until then.
            m_body->hide();
            m_body->deleteLater();
        } else {
            // Stretch 1 gives the body the height that the header and banners leave.
            static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
        }
        body->show();
        m_body = body;
    }
    m_content = content;
    m_hasContent = true;
}

// Passes no parent to the widgets it makes; redraw() puts the result in the layout, which brings
// it under this view.
QWidget* AppWindowView::makeBody(const AppWindowContent& content)
{
    switch (content.body) {
    case AppWindowContent::Body::home:
        return new HomeView(m_settings, m_server, m_navigator, m_opener, [](const QString& source) {
            AppRouter::shared().setPage(AppRouter::Page::sourcePage(source));
        });
    case AppWindowContent::Body::settings:
        return new SettingsView(m_settings, m_server, m_navigator, m_opener);
    case AppWindowContent::Body::setup: {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // A bar that is always there keeps the viewport's width constant, so the centred column
        // does not shift sideways when the wizard's height changes.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        ScrollToFocus::follow(scroll);
        scroll->setWidget(
            limitWidth(new SetupWizardView(m_settings, m_server, m_navigator), 560, 24));
        return scroll;
    }
    case AppWindowContent::Body::connectWeb: {
        // The form scrolls when the window is lower than it (a small screen at a large scale)
        // rather than squeeze its rows together.
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(limitWidth(new ConnectWebView(m_settings, m_server, m_navigator), 560));
        return scroll;
    }
    case AppWindowContent::Body::starting:
        return makeStartingPlaceholder();
    case AppWindowContent::Body::studio:
        // The token is fetched when asked for, not copied now. If the station is already
        // destroyed, the QPointer is null and the answer is an empty array.
        return new StudioWebView(content.studioUrl, m_opener, m_webViews,
                                 [server = QPointer<Station>(&m_server)] {
                                     return server ? server->appToken() : QByteArray();
                                 });
    }
    // Reached only by a value outside the enumerators. redraw() uses the result without a null
    // check, so a widget must come back.
    return new QWidget;
}

} // namespace telvane
