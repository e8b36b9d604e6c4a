/*
 * Builds the home page's widgets once and from then on only updates them in place. Every refresh
 * goes through render(), which takes a new HomeContent from content() and copies it into the
 * widgets, so no widget holds state that the page reads back. The buttons act on the server, the
 * settings, the navigator or the statistics loop, and their effect comes back as a signal that
 * leads to render() again. The statistics loop follows the page's visibility through the show and
 * hide events. Questions before a removal or deletion all pass through confirm(), which runs the
 * action later, when the user answers.
 */
#include "screens/HomeView.h"

#include "platform/Workspace.h"
#include "screens/Confirmation.h"
#include "screens/PageKeys.h"
#include "screens/widgets/AddTile.h"
#include "screens/widgets/ButtonRole.h"
#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/RoundedPanel.h"
#include "screens/widgets/ScrollToFocus.h"
#include "screens/widgets/SourceCard.h"
#include "screens/widgets/StatusDot.h"
#include "settings/AppSettings.h"
#include "supervision/Station.h"
#include "windows/Navigator.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <qcorotask.h>

namespace telvane {

namespace {

// The widest the page's column gets; a narrower window shrinks the column instead.
constexpr int columnWidth = 760;

// Works on its own copy, so the caller's font stays as it was. The font must have a size in
// points: with 10 points a factor of 2.0 gives 20, while a font sized in pixels reports -1 here.
QFont scaled(QFont font, qreal factor, bool bold)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// Auto-default is turned off so that, inside a dialog, Return cannot press a button that does not
// have the focus; Return on the focused button is handled by PageKeys.
QPushButton* button(const QString& text, QWidget* parent, ButtonRole role = ButtonRole::normal)
{
    auto* made = new QPushButton(text, parent);
    made->setAutoDefault(false);
    applyButtonRole(made, role);
    return made;
}

} // namespace

// The order in the body matters: the first render() reads the loop's statistics and writes to
// widgets through plain member pointers, so both the loop and the result of build() must exist
// before it.
HomeView::HomeView(AppSettings& settings, Station& server, Navigator& navigator,
                   Workspace* workspace, std::function<void(const QString&)> open,
                   const HomeStatsTimings& timings, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_server(server), m_navigator(navigator),
      m_workspace(workspace), m_open(std::move(open)), m_network(new QNetworkAccessManager(this))
{
    // The server is on the loopback address: no proxy of the environment stands in between.
    m_network->setProxy(QNetworkProxy::NoProxy);
    // The loop is given functions rather than values, so that each call reads the server and the
    // settings as they are then, not as they were when the page was made.
    HomeStatsSource source;
    source.running = [this] {
        return m_server.status().kind() == Station::Status::Kind::running;
    };
    source.localURL = [this] {
        return m_server.localURL();
    };
    source.appToken = [this] {
        return m_server.appToken();
    };
    source.hasMediaRoot = [this] {
        return m_settings.hasMediaRoot();
    };
    source.webLibrarySet = [this] {
        return m_settings.ftp().isSet();
    };
    // Owned by this widget, as is the network manager it uses. showEvent() starts it.
    m_loop = new HomeStatsLoop(std::move(source), m_network, timings, this);

    build();
    // No default or cancel action here: Return presses the focused button or tile.
    new PageKeys(this, {}, {});

    connect(m_loop, &HomeStatsLoop::statsChanged, this, &HomeView::render);
    // The loop hears of the new status first, so that whatever it changes at once in its
    // statistics is already part of what render() reads.
    connect(&m_server, &Station::statusChanged, this, [this] {
        m_loop->followStatus();
        render();
    });
    connect(&m_server, &Station::addressChanged, this, &HomeView::render);
    // The braced list compiles only because these signals share one signature; a signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&AppSettings::mediaRootChanged, &AppSettings::folderOnlineChanged,
                        &AppSettings::remountURLChanged, &AppSettings::ftpChanged})
        connect(&m_settings, signal, this, &HomeView::render);
    // Brings the freshly built widgets into a valid state, since until now every row, card and
    // button exists without regard to whether it applies.
    render();
}

// Takes down questions that are still open together with the page. A pointer is null when its
// question was never asked or its box is already gone, and deleting null does nothing.
HomeView::~HomeView()
{
    for (QMessageBox* box :
         {m_confirmDeleteOriginals.data(), m_confirmRemoveFolder.data(), m_confirmRemoveWeb.data()})
        delete box;
}

// Collects a snapshot of the models and leaves all decisions to HomeContent::compute(). Nothing is
// cached, so a new input needs a line here and, to refresh the page, a signal connected in the
// constructor.
HomeContent HomeView::content() const
{
    HomeContent::Inputs inputs;
    inputs.status = m_server.status();
    inputs.keyringWait = m_server.keyringWait();
    inputs.lanURL = m_server.lanURL();
    inputs.mediaRoot = m_settings.mediaRoot();
    inputs.folderName = m_settings.folderName();
    inputs.folderOnline = m_settings.folderOnline();
    inputs.hasRemountURL = m_settings.remountURL().has_value();
    inputs.ftp = m_settings.ftp();
    return HomeContent::compute(inputs, m_loop->stats());
}

// Spontaneous events come from the window system, such as a window being restored. The check for
// an active loop keeps a repeated show from restarting it.
void HomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A minimised window comes back with its statistics; only a page that was away starts over.
    if (!event->spontaneous() && !m_loop->isActive())
        m_loop->start();
}

// The counterpart of showEvent(): minimising the window arrives as a spontaneous event and leaves
// the loop running, whereas hiding the page from within the application stops it.
void HomeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_loop->stop();
}

// Called once, from the constructor. The parts returned by the build functions have no parent yet;
// adding them to a layout gives them one, and with it an owner.
void HomeView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the width of the content constant, so texts do not wrap
    // anew when rows appear and the page outgrows the window.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollToFocus::follow(scroll);
    outer->addWidget(scroll);

    auto* holder = new QWidget;
    auto* centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(columnWidth);
    // The column's stretch of 1 lets it take the width first, up to its maximum; what is left is
    // shared by the two sides. A holder 1000 wide gives the column 760 and each side 120, one 600
    // wide gives it all to the column.
    centring->addStretch();
    centring->addWidget(column, 1);
    centring->addStretch();

    auto* sections = new QVBoxLayout(column);
    sections->setContentsMargins(28, 28, 28, 28);
    sections->setSpacing(24);
    sections->addWidget(buildHeader());

    auto* sources = new QWidget(column);
    auto* sourceColumn = new QVBoxLayout(sources);
    sourceColumn->setContentsMargins(0, 0, 0, 0);
    sourceColumn->setSpacing(12);
    auto* heading = new QLabel(tr("Sources"), sources);
    heading->setFont(scaled(heading->font(), 1.0, true));
    sourceColumn->addWidget(heading);
    m_intro = new CaptionLabel(HomeContent::intro(), CaptionLabel::Size::body, sources);
    sourceColumn->addWidget(m_intro);
    sourceColumn->addWidget(buildFolderGroup());
    sourceColumn->addWidget(buildWebCard());
    sourceColumn->addWidget(buildTiles());
    // Wrapped texts make the column's minimum taller than its content at the actual width; the
    // difference goes here, not into the cards and tiles.
    sourceColumn->addStretch(1);
    sections->addWidget(sources);
    sections->addStretch();
    // Comes last because QScrollArea wants the widget's layout in place beforehand. It also takes
    // ownership of the holder, which was made without a parent.
    scroll->setWidget(holder);
}

// Creates the controls for all server states side by side; render() then shows the ones for the
// current state, which is one control, the pair of log and restart, or none.
QWidget* HomeView::buildHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Telvane"), header);
    title->setFont(scaled(title->font(), 2.0, true));
    top->addWidget(title, 0, Qt::AlignBottom);
    top->addStretch();
    m_start = button(tr("Start Server"), header);
    connect(m_start, &QPushButton::clicked, this, [this] { m_server.start(); });
    m_starting = new QProgressBar(header);
    // An empty range from 0 to 0 makes Qt show a moving busy indicator, as there is no measure of
    // how far a start has come.
    m_starting->setRange(0, 0);
    m_starting->setTextVisible(false);
    m_starting->setFixedSize(64, 10);
    // With its text turned off, the bar has nothing else to tell a screen reader.
    m_starting->setAccessibleName(tr("Starting…"));
    m_stop = button(tr("Stop Server"), header);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_server.stop(); });
    m_showLog = button(tr("Show Log"), header);
    connect(m_showLog, &QPushButton::clicked, this, &HomeView::showLog);
    m_restart = button(tr("Restart Server"), header);
    connect(m_restart, &QPushButton::clicked, this, &HomeView::restartServer);
    m_retry = button(tr("Retry"), header);
    // Retry does the same as Start Server and differs only in its label and the state it is shown
    // in; it does not go through restart().
    connect(m_retry, &QPushButton::clicked, this, [this] { m_server.start(); });
    // The casts give the braced list a single element type, which a mix of buttons and a progress
    // bar would not have.
    for (QWidget* control : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_starting),
                             static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_showLog),
                             static_cast<QWidget*>(m_restart), static_cast<QWidget*>(m_retry)})
        top->addWidget(control, 0, Qt::AlignBottom);
    column->addLayout(top);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    m_dot = new StatusDot(header);
    m_statusText = new CaptionLabel({}, CaptionLabel::Size::body, header);
    status->addWidget(m_dot);
    status->addWidget(m_statusText, 1);
    column->addLayout(status);

    m_lanRow = new QWidget(header);
    auto* lan = new QHBoxLayout(m_lanRow);
    lan->setContentsMargins(0, 0, 0, 0);
    lan->setSpacing(6);
    // The sentence wraps in a narrow window, so that the address and Copy stay in view.
    auto* prefix =
        new CaptionLabel(HomeContent::lanPrefix(), CaptionLabel::Size::callout, m_lanRow);
    m_lanURL = new QLabel(m_lanRow);
    // Keeps Qt from guessing the format, so the address appears literally whatever characters it
    // has.
    m_lanURL->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font may have another size than the sentence beside it, so it takes over
    // that one.
    mono.setPointSizeF(prefix->font().pointSizeF());
    m_lanURL->setFont(mono);
    m_lanURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* copy = button(tr("Copy"), m_lanRow);
    copy->setFont(scaled(copy->font(), 0.9, false));
    connect(copy, &QPushButton::clicked, this, &HomeView::copyAddress);
    lan->addWidget(prefix);
    lan->addWidget(m_lanURL);
    lan->addWidget(copy);
    lan->addStretch();
    column->addWidget(m_lanRow);
    return header;
}

// Holds the folder's card and the rows on conversion and originals in one widget, so that render()
// can hide them together when there is no folder.
QWidget* HomeView::buildFolderGroup()
{
    m_folderGroup = new QWidget;
    auto* column = new QVBoxLayout(m_folderGroup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_folderCard = new SourceCard(m_folderGroup);
    m_folderOpen = m_folderCard->addButton(tr("Open"), ButtonRole::prominent);
    connect(m_folderOpen, &QPushButton::clicked, this, [this] { m_open(QStringLiteral("local")); });
    m_folderShow = m_folderCard->addButton(tr("Show in File Manager"));
    connect(m_folderShow, &QPushButton::clicked, this, [this] {
        // Read at the moment of the click rather than when the button was made, since the folder
        // can change in between; without one there is nothing to reveal.
        const std::optional<QString> root = m_settings.mediaRoot();
        if (!root)
            return;
        if (m_workspace)
            m_workspace->revealFolder(*root);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(*root));
    });
    m_folderReconnect = m_folderCard->addButton(tr("Reconnect"));
    // Reconnecting is asynchronous and tied to this widget as its context. The result is dropped
    // because a change of the folder's online state reaches render() through its own signal.
    connect(m_folderReconnect, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_settings.reconnectVideoFolder(), this, [](bool) {}); });
    auto* change = m_folderCard->addButton(tr("Change Folder…"));
    connect(change, &QPushButton::clicked, this,
            [this] { m_navigator.bringUp(AppRouter::Page::setup()); });
    auto* remove = m_folderCard->addButton(tr("Remove"), ButtonRole::destructive);
    connect(remove, &QPushButton::clicked, this, [this] {
        confirm(m_confirmRemoveFolder, tr("Remove this source?"),
                tr("This computer stops serving its videos until you add a folder. "
                   "Nothing is deleted: the videos and your channels stay in the "
                   "folder, and adding it again brings them back."),
                tr("Remove"), [this] { removeFolder(); });
    });
    column->addWidget(m_folderCard);

    auto* conversion = new RoundedPanel(10, m_folderGroup);
    m_conversionRow = conversion;
    auto* rows = new QVBoxLayout(conversion);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(6);
    auto* line = new QHBoxLayout;
    m_conversionTitle = new QLabel(conversion);
    m_conversionPercent = new QLabel(conversion);
    // Digits of equal width, so that the figure does not jitter as it counts.
    m_conversionPercent->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* stop = button(tr("Stop"), conversion);
    // Only sends the request. The row stays until a later render() finds no conversion in the
    // statistics.
    connect(stop, &QPushButton::clicked, this,
            [this] { m_loop->call(QStringLiteral("api/convert"), "DELETE"); });
    line->addWidget(m_conversionTitle);
    line->addStretch();
    line->addWidget(m_conversionPercent);
    line->addWidget(stop);
    rows->addLayout(line);
    m_conversionBar = new QProgressBar(conversion);
    // Matches the range HomeContent::ConversionRow keeps its percent in; QProgressBar ignores a
    // value outside its range and would stay at the old one.
    m_conversionBar->setRange(0, 100);
    m_conversionBar->setTextVisible(false);
    m_conversionBar->setFixedHeight(8);
    rows->addWidget(m_conversionBar);
    rows->addWidget(
        new CaptionLabel(HomeContent::conversionNote(), CaptionLabel::Size::caption, conversion));
    column->addWidget(conversion);

    m_elsewhere = new CaptionLabel({}, CaptionLabel::Size::callout, m_folderGroup);
    column->addWidget(m_elsewhere);

    auto* originals = new RoundedPanel(10, m_folderGroup);
    m_originalsRow = originals;
    auto* row = new QHBoxLayout(originals);
    row->setContentsMargins(14, 14, 14, 14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_originalsTitle = new QLabel(originals);
    texts->addWidget(m_originalsTitle);
    texts->addWidget(
        new CaptionLabel(HomeContent::originalsNote(), CaptionLabel::Size::caption, originals));
    row->addLayout(texts, 1);
    auto* show = button(tr("Show in File Manager"), originals);
    // Showing and deleting the originals use the same path and differ only in the method, POST or
    // DELETE, so a mix-up here would delete files. This request goes out without a question, the
    // other only after confirm().
    connect(show, &QPushButton::clicked, this,
            [this] { m_loop->call(QStringLiteral("api/convert/originals"), "POST"); });
    auto* remove2 = button(tr("Delete…"), originals, ButtonRole::destructive);
    connect(remove2, &QPushButton::clicked, this, [this] {
        confirm(m_confirmDeleteOriginals, tr("Delete the originals?"),
                tr("These are your files as they were before converting. Deleting "
                   "them can't be undone. The converted copies stay and keep "
                   "playing."),
                tr("Delete"),
                [this] { m_loop->call(QStringLiteral("api/convert/originals"), "DELETE"); });
    });
    row->addWidget(show, 0, Qt::AlignTop);
    row->addWidget(remove2, 0, Qt::AlignTop);
    column->addWidget(originals);
    return m_folderGroup;
}

// Like the folder group, this is built even if no web library is set, and render() decides whether
// it is seen.
QWidget* HomeView::buildWebCard()
{
    m_webCard = new SourceCard;
    m_webOpen = m_webCard->addButton(tr("Open"), ButtonRole::prominent);
    connect(m_webOpen, &QPushButton::clicked, this, [this] { m_open(QStringLiteral("remote")); });
    auto* edit = m_webCard->addButton(tr("Edit…"));
    connect(edit, &QPushButton::clicked, this,
            [this] { m_navigator.go(AppRouter::Page::connectWeb()); });
    auto* remove = m_webCard->addButton(tr("Remove"), ButtonRole::destructive);
    connect(remove, &QPushButton::clicked, this, [this] {
        confirm(m_confirmRemoveWeb, tr("Remove this source?"),
                tr("Its settings and password are cleared from this computer. "
                   "Nothing on the web server is deleted."),
                tr("Remove"), [this] { removeWebLibrary(); });
    });
    return m_webCard;
}

// Both tiles have the same stretch and share the row evenly; when one is hidden, the layout gives
// its width to the other.
QWidget* HomeView::buildTiles()
{
    m_tiles = new QWidget;
    auto* row = new QHBoxLayout(m_tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_folderTile =
        new AddTile(QStringLiteral("folder.badge.plus"), tr("Choose Local Folder"),
                    tr("A folder or drive on this computer, set up in five short steps."), m_tiles);
    connect(m_folderTile, &AddTile::clicked, this,
            [this] { m_navigator.bringUp(AppRouter::Page::setup()); });
    m_webTile = new AddTile(QStringLiteral("globe"), tr("Connect Web Server"),
                            tr("A library you keep on your own website, over FTP."), m_tiles);
    connect(m_webTile, &AddTile::clicked, this,
            [this] { m_navigator.go(AppRouter::Page::connectWeb()); });
    row->addWidget(m_folderTile, 1);
    row->addWidget(m_webTile, 1);
    return m_tiles;
}

// Safe to repeat at any time, as it sets each visibility anew and creates nothing. Where an
// optional part is absent, its widgets are hidden and may keep their old texts, which are replaced
// before they matter again.
void HomeView::render()
{
    const HomeContent shown = content();
    using Control = HomeContent::ServerControl;
    m_start->setVisible(shown.serverControl == Control::start);
    m_starting->setVisible(shown.serverControl == Control::progress);
    m_stop->setVisible(shown.serverControl == Control::stop);
    m_showLog->setVisible(shown.serverControl == Control::showLogAndRestart);
    m_restart->setVisible(shown.serverControl == Control::showLogAndRestart);
    m_retry->setVisible(shown.serverControl == Control::retry);
    m_dot->setColor(toneColor(shown.statusTone, palette()));
    m_statusText->setText(shown.statusText);
    m_lanRow->setVisible(shown.lanURL.has_value());
    // Clears the label when there is no address, so that the hidden row does not keep an outdated
    // one.
    m_lanURL->setText(shown.lanURL.value_or(QString()));
    m_intro->setVisible(shown.showIntro);

    m_folderGroup->setVisible(shown.folder.has_value());
    if (shown.folder) {
        m_folderCard->setContent(shown.folder->card);
        m_folderOpen->setEnabled(shown.folder->openEnabled);
        m_folderShow->setEnabled(shown.folder->showEnabled);
        m_folderReconnect->setVisible(shown.folder->reconnect);
    }
    // These rows belong to the folder group, so each needs both the folder and its own part of the
    // content.
    m_conversionRow->setVisible(shown.folder && shown.conversion);
    if (shown.conversion) {
        m_conversionTitle->setText(shown.conversion->title);
        m_conversionPercent->setText(shown.conversion->percentText);
        m_conversionBar->setValue(shown.conversion->percent);
        // The bar draws no text of its own, so its name says what is being converted.
        m_conversionBar->setAccessibleName(shown.conversion->title);
    }
    m_elsewhere->setVisible(shown.folder && shown.convertingElsewhere);
    if (shown.convertingElsewhere)
        m_elsewhere->setText(*shown.convertingElsewhere);
    m_originalsRow->setVisible(shown.folder && shown.originals);
    if (shown.originals)
        m_originalsTitle->setText(shown.originals->title);

    m_webCard->setVisible(shown.web.has_value());
    if (shown.web) {
        m_webCard->setContent(shown.web->card);
        m_webOpen->setEnabled(shown.web->openEnabled);
    }
    // The row is hidden as a whole when both tiles are, or it would remain as an empty item in the
    // column.
    m_tiles->setVisible(shown.folderTile || shown.webTile);
    m_folderTile->setVisible(shown.folderTile);
    m_webTile->setVisible(shown.webTile);
}

void HomeView::restartServer()
{
    m_server.restart();
}

// Takes the address from the server rather than from the label, so it is the current one at the
// time of the click.
void HomeView::copyAddress()
{
    QGuiApplication::clipboard()->setText(m_server.lanURL());
}

void HomeView::showLog()
{
    const QUrl log = QUrl::fromLocalFile(m_settings.logFile());
    if (m_workspace)
        m_workspace->openUrl(log);
    else
        QDesktopServices::openUrl(log);
}

// Each question has its own pointer, which is how a second request finds the box already open and
// raises it instead of stacking another. This relies on the box being destroyed after its answer:
// as long as the object exists, further calls do nothing but raise it.
void HomeView::confirm(QPointer<QMessageBox>& box, const QString& title, const QString& message,
                       const QString& destructive, std::function<void()> action)
{
    if (box) {
        box->raise();
        return;
    }
    const Confirmation::Alert alert = Confirmation::make(this, title, message, destructive);
    box = alert.box;
    QMessageBox* shownBox = box;
    // The raw pointer is valid in the handler because the box itself sends the signal. With this
    // widget as context, the handler cannot run once the page is gone.
    connect(shownBox, &QMessageBox::finished, this,
            [shownBox, act = alert.destructive, action = std::move(action)] {
                // Compares the button rather than the result code, so the action runs only if the
                // destructive button was the one clicked; cancelling ends without effect.
                if (shownBox->clickedButton() == act)
                    action();
            });
    // Returns at once instead of waiting for the answer. The action therefore has to be kept in
    // the handler and must not refer to the caller's local variables.
    box->open();
}

// The server is stopped while the folder is still set, and reload() comes last so that it finds
// the settings without a folder. The files in the folder are not touched.
void HomeView::removeFolder()
{
    m_server.stop();
    m_settings.setMediaRoot(std::nullopt);
    m_server.reload();
}

// Default settings replace the stored ones, and only then is the server told to reload. The
// restart is limited to a running server, so that removing the source does not start one the user
// had stopped.
void HomeView::removeWebLibrary()
{
    m_settings.setFtp(FtpSettings{});
    m_server.reload();
    if (m_server.status().kind() == Station::Status::Kind::running)
        m_server.restart();
}

} // namespace telvane
