#include "platform/TrayWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace telvane {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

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
    bool hasHost = false;
};

// Whether there is a watcher, and whether it has a host, in one round trip: the watcher answers
// for its host, or the bus answers that nobody has its name.
WatcherNow statusNotifierWatcherNow()
{
    QDBusMessage query = hostRegisteredQuery();
    query.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(query, QDBus::Block, 1000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {true, !reply.arguments().isEmpty() &&
                          reply.arguments().constFirst().value<QDBusVariant>().variant().toBool()};
    const QString error = reply.errorName();
    const bool absent = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
                        error == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
    return {!absent, false};
}

bool xembedTrayNow()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        // ":0.1" names screen 1; the tray's selection is per screen.
        const QByteArray name(display);
        const int dot = name.lastIndexOf('.');
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
    }
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, uint16_t(selection.size()), selection.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    free(atom);
    return owned;
}

} // namespace

TrayWatch::TrayWatch(QObject* parent)
    : QObject(parent),
      m_watcher(new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                        QDBusServiceWatcher::WatchForRegistration, this))
{
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForRegistration |
                            QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        m_watcherPresent = true;
        checkStatusNotifierHost();
    });
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { m_watcherPresent = false; });
    // A watcher may come up before its host. Any sender: the signal only makes the watcher be
    // asked, and following the name's owner would cost a round trip at start.
    QDBusConnection::sessionBus().connect(QString(), kWatcherPath, kWatcherService,
                                          QStringLiteral("StatusNotifierHostRegistered"), this,
                                          SLOT(checkStatusNotifierHost()));
    m_xembedCheck.setInterval(kXEmbedCheckMs);
    connect(&m_xembedCheck, &QTimer::timeout, this, &TrayWatch::checkXEmbed);
    // Each question is a round trip the tray icon waits for at start: each is asked once.
    const WatcherNow watcher = statusNotifierWatcherNow();
    m_watcherPresent = watcher.present;
    m_found = watcher.hasHost || xembedTrayNow();
    if (!m_found)
        m_xembedCheck.start();
}

void TrayWatch::checkStatusNotifierHost()
{
    if (m_found)
        return;
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostRegisteredQuery(), 1000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isValid() && reply.value().variant().toBool())
                    found();
            });
}

void TrayWatch::checkXEmbed()
{
    if (xembedTrayNow())
        found();
    // A watcher that names its host only after it took its name says so in a property that
    // not every watcher signals.
    else if (m_watcherPresent)
        checkStatusNotifierHost();
}

void TrayWatch::found()
{
    if (m_found)
        return;
    m_found = true;
    m_xembedCheck.stop();
    emit appeared();
}

} // namespace telvane
