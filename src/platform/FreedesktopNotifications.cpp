/*
 * Shows notifications through the session's daemon and translates its signals back into the
 * callers' kinds. show() sends at once or, while a call for that kind is unanswered, parks the
 * notification in m_inFlight; the answer stores the id in m_ids and sends what was parked. The
 * daemon's signals carry only ids, so the handlers search m_ids and drop those they do not find.
 */
#include "platform/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <utility>

namespace telvane {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus, QString appName,
                                                   QString appIcon, QObject* parent)
    : DesktopNotifications(parent), m_bus(bus), m_appName(std::move(appName)),
      m_appIcon(std::move(appIcon))
{
    // Matched on the service name: QtDBus delivers only what its current owner sends.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(handleActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                  SLOT(handleActivationToken(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(handleClosed(uint, uint)));
}

void FreedesktopNotifications::show(const QString& kind, const Notification& notification)
{
    // Only the newest waits: if A, B and C are shown before A is answered, C overwrites B, and the
    // daemon gets A and then C.
    if (auto waiting = m_inFlight.find(kind); waiting != m_inFlight.end()) {
        *waiting = notification;
        return;
    }
    send(kind, notification);
}

void FreedesktopNotifications::send(const QString& kind, const Notification& notification)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Id 0, used for a kind without a known notification, asks for a new one; the final -1 leaves
    // the display time to the daemon.
    call << m_appName << m_ids.value(kind, 0) << m_appIcon << notification.summary
         << notification.body << notification.actions << QVariantMap{} << -1;
    // An entry without a value means that a call is under way and nothing is parked behind it.
    m_inFlight.insert(kind, std::nullopt);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, kind](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                // After an error the previous id stays, so the next notification still tries to
                // replace the old one.
                if (!reply.isError())
                    m_ids.insert(kind, reply.value());
                // take() also clears the mark of the call under way; left in place, it would make
                // show() park this kind's notifications for good.
                const std::optional<Notification> next = m_inFlight.take(kind);
                if (next)
                    send(kind, *next);
            });
}

void FreedesktopNotifications::handleActionInvoked(uint id, const QString& action)
{
    // A token serves one action: the exchange empties it, so a second action on the same
    // notification gets an empty token unless a new one arrived.
    const QString token = id == m_tokenId ? std::exchange(m_token, QString()) : QString();
    for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it) {
        if (it.value() == id) {
            emit actionInvoked(it.key(), action, token);
            return;
        }
    }
}

void FreedesktopNotifications::handleActivationToken(uint id, const QString& token)
{
    m_tokenId = id;
    m_token = token;
}

void FreedesktopNotifications::handleClosed(uint id, uint /*reason*/)
{
    // With its id forgotten, the kind's next notification is sent with id 0 and appears as a new
    // one.
    for (auto it = m_ids.begin(); it != m_ids.end(); ++it) {
        if (it.value() == id) {
            m_ids.erase(it);
            return;
        }
    }
}

} // namespace telvane
