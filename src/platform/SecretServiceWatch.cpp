#include "platform/SecretServiceWatch.h"

#include <QDBusServiceWatcher>

namespace telvane {

SecretServiceWatch::SecretServiceWatch(const QDBusConnection& bus, QObject* parent)
    : QObject(parent),
      m_watcher(new QDBusServiceWatcher(QStringLiteral("org.freedesktop.secrets"), bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this))
{
    // A daemon started with --replace takes the name straight from the one before it.
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (!newOwner.isEmpty())
                    emit appeared();
            });
}

} // namespace telvane
