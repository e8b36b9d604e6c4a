#pragma once

#include <QObject>

namespace telvane {

// The desktop's volume and power events that the settings model follows: a filesystem was
// mounted or unmounted anywhere, or the machine woke from sleep.
class WorkspaceNotifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void didMount();
    void didUnmount();
    void didWake();
};

} // namespace telvane
