#include "platform/SecretServiceWatch.h"

#include <QDBusServiceWatcher>

namespace telvane {

SecretServiceWatch::SecretServiceWatch(const QDBusConnection& bus, QObject* parent)
    : QObject(parent),
      m_watcher(new QDBusServiceWatcher(QStringLiteral("org.freedesktop.secrets"), bus,
                                        QDBusServiceWatcher::WatchForRegistration, this))
{
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &SecretServiceWatch::appeared);
}

} // namespace telvane
