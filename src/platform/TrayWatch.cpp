/*
 * Finds out at construction whether the desktop has a tray and, if not, waits for the first one.
 * The constructor asks the StatusNotifier watcher over D-Bus, blocking, and then, on X11, who owns
 * the tray selection; a hit on either sets m_found without a signal. Otherwise bus signals, a
 * timer with growing intervals and X11 client messages keep listening. They all lead to found(),
 * which m_found lets through once.
 */
#include "platform/TrayWatch.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <cstdlib>
#include <functional>
#include <xcb/xcb.h>

namespace telvane {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// The watcher's bus name is also the name of its interface, so kWatcherService serves both as the
// destination and as the first argument of Get. The answer is a bool wrapped in a variant.
QDBusMessage hostRegisteredQuery()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call.setArguments({kWatcherService, QStringLiteral("IsStatusNotifierHostRegistered")});
    return call;
}

struct WatcherNow
{
    bool present = false;
    // True only together with `present`.
    bool hasHost = false;
};

// Whether there is a watcher, and whether it has a host, in one round trip: the watcher answers
// for its host, or the bus answers that nobody has its name.
WatcherNow statusNotifierWatcherNow()
{
    QDBusMessage query = hostRegisteredQuery();
    // Asking must not make the bus launch a watcher: the question is what is running now.
    query.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(query, QDBus::Block, 1000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {true, !reply.arguments().isEmpty() &&
                          reply.arguments().constFirst().value<QDBusVariant>().variant().toBool()};
    const QString error = reply.errorName();
    // Other errors, such as a timeout, still count as a watcher without a known host, so the
    // constructor goes on to ask it again later.
    const bool absent = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
                        error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
    return {!absent, false};
}

// Null on platforms other than X11, which makes the constructor skip XEmbed. The connection
// belongs to Qt and must not be closed here.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name)
{
    // The 0 has the server create the atom when it does not exist yet, so a selection that no tray
    // has ever taken can still be recognised later.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The tray's selection is per screen.
QByteArray traySelectionName()
{
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // ":0.1" names screen 1; the tray's selection is per screen.
        const QByteArray name(display);
        const int dot = name.lastIndexOf('.');
        // In ":0.1" the dot comes after the colon, giving screen 1. In "my.host:0" the dot belongs
        // to the host name, so the screen stays 0, as it does for ":0", where no dot is found.
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
    }
    return "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
}

bool xembedTrayNow(xcb_connection_t* connection, xcb_atom_t selection)
{
    if (!connection || selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

// The MANAGER message a new tray sends to the root window once it owns the selection. The root
// window's structure events are asked for on top of those the toolkit asks for itself.
class XEmbedAnnouncements : public QAbstractNativeEventFilter
{
public:
    XEmbedAnnouncements(xcb_connection_t* connection, xcb_atom_t selection,
                        std::function<void()> announced)
        : m_manager(internAtom(connection, QByteArrayLiteral("MANAGER"))), m_selection(selection),
          m_announced(std::move(announced))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr);
        // Setting the mask replaces this client's whole selection on the window, so the bits
        // already chosen are merged in; without them the toolkit would lose its own root window
        // events.
        const uint32_t mask =
            (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        free(attributes);
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        // Sends the buffered request now, ahead of the caller's question about the selection's
        // owner.
        xcb_flush(connection);
        qApp->installNativeEventFilter(this);
    }
    ~XEmbedAnnouncements() override
    {
        if (qApp)
            qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event made by another client's SendEvent: 0xa1 & 0x7f gives 0x21, a
        // client message.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // The second data word names the selection taken, so managers of other selections are
        // ignored.
        if (client->type == m_manager && client->format == 32 &&
            client->data.data32[1] == m_selection)
            m_announced();
        // The event is left for the toolkit and other filters.
        return false;
    }

private:
    xcb_atom_t m_manager;
    xcb_atom_t m_selection;
    std::function<void()> m_announced;
};

} // namespace

TrayWatch::TrayWatch(QObject* parent)
    : QObject(parent),
      m_watcher(new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                        QDBusServiceWatcher::WatchForRegistration, this))
{
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForRegistration |
                            QDBusServiceWatcher::WatchForUnregistration);
    // The interval is reset before askHostLater(), which refuses to start once the interval has
    // passed the last one; a new watcher thus gets a full series of questions even after an
    // earlier one ran out.
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        m_watcherPresent = true;
        checkStatusNotifierHost();
        m_hostCheck.setInterval(kHostCheckFirstMs);
        askHostLater();
    });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { m_watcherPresent = false; });
    // A watcher may come up before its host. Any sender: the signal only makes the watcher be
    // asked, and following the name's owner would cost a round trip at start.
    QDBusConnection::sessionBus().connect(QString(), kWatcherPath, kWatcherService,
                                          QStringLiteral("StatusNotifierHostRegistered"), this,
                                          SLOT(checkStatusNotifierHost()));
    m_hostCheck.setSingleShot(true);
    m_hostCheck.setInterval(kHostCheckFirstMs);
    connect(&m_hostCheck, &QTimer::timeout, this, [this] {
        // Not restarting ends the series; a watcher that registers later begins a new one.
        if (m_found || !m_watcherPresent)
            return;
        checkStatusNotifierHost();
        // The waits run 1000, 2000, 4000 up to 64000 ms; then the interval becomes 128000 and
        // askHostLater() stops, after seven questions in about two minutes.
        m_hostCheck.setInterval(m_hostCheck.interval() * 2);
        askHostLater();
    });
    // Each question is a round trip the tray icon waits for at start: each is asked once.
    const WatcherNow watcher = statusNotifierWatcherNow();
    m_watcherPresent = watcher.present;
    m_found = watcher.hasHost;
    // Nobody can be connected to appeared() yet, so the result is left for available() to tell.
    if (m_found)
        return;
    if (xcb_connection_t* x11 = x11Connection()) {
        const xcb_atom_t selection = internAtom(x11, traySelectionName());
        // Listening first, then asking: a tray that comes up in between is not missed.
        m_xembedAnnouncements = std::make_unique<XEmbedAnnouncements>(x11, selection, [this] {
            // Once this turn is over: the filter goes with found().
            QMetaObject::invokeMethod(this, &TrayWatch::found, Qt::QueuedConnection);
        });
        if (xembedTrayNow(x11, selection)) {
            m_found = true;
            m_xembedAnnouncements.reset();
            return;
        }
    }
    if (m_watcherPresent)
        askHostLater();
}

// Defined here because the unique_ptr member needs the filter's complete type, which the header
// only declares.
TrayWatch::~TrayWatch() = default;

void TrayWatch::askHostLater()
{
    if (!m_found && m_hostCheck.interval() <= kHostCheckLastMs)
        m_hostCheck.start();
}

// Signals and the timer may have several questions under way at once; the first positive reply
// wins. A failed call or a false answer changes nothing, leaving the timer to ask again.
void TrayWatch::checkStatusNotifierHost()
{
    if (m_found)
        return;
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostRegisteredQuery(), 1000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                // Deleted later because its own signal is still being delivered.
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isValid() && reply.value().variant().toBool())
                    found();
            });
}

void TrayWatch::found()
{
    if (m_found)
        return;
    // Set before the signal, so that a receiver calling available() already gets true.
    m_found = true;
    m_hostCheck.stop();
    // Destroys the filter, so this must not run from inside its nativeEventFilter().
    m_xembedAnnouncements.reset();
    emit appeared();
}

} // namespace telvane
