#pragma once

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QHash>
#include <optional>

namespace telvane {

// org.freedesktop.Notifications on the session bus. Each kind keeps the id the daemon gave its
// last notification, so that the next one of that kind replaces it (replaces_id). Every call is
// asynchronous and bounded; a daemon that never answers holds nothing up, and its late answer
// is still taken.
class FreedesktopNotifications : public DesktopNotifications
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(const QDBusConnection& bus, QString appName, QString appIcon,
                                      QObject* parent = nullptr);

    void show(const QString& kind, const Notification& notification) override;

    // How long a call may go unanswered.
    static constexpr int callTimeoutMs = 5000;

private slots:
    void handleActionInvoked(uint id, const QString& action);
    void handleActivationToken(uint id, const QString& token);
    void handleClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QString m_appName;
    QString m_appIcon;
    QHash<QString, uint> m_ids;
    // The daemon sends an action's activation token just before the action, to every client: the
    // last one is kept, with the id of its notification, whose answer may still be on its way.
    uint m_tokenId = 0;
    QString m_token;
    void send(const QString& kind, const Notification& notification);

    // Kinds whose call has not been answered yet; the next show of such a kind waits for the id,
    // so that it replaces the notification instead of standing beside it (the newest one wins).
    QHash<QString, std::optional<Notification>> m_inFlight;
};

} // namespace telvane
