#include "platform/LinuxWorkspaceNotifications.h"

#include "platform/LoginWakeMonitor.h"
#include "platform/MountMonitor.h"

namespace telvane {

LinuxWorkspaceNotifications::LinuxWorkspaceNotifications(QObject* parent)
    : LinuxWorkspaceNotifications(new MountMonitor, new LoginWakeMonitor, parent)
{}

LinuxWorkspaceNotifications::LinuxWorkspaceNotifications(MountMonitor* mounts,
                                                         LoginWakeMonitor* wake, QObject* parent)
    : WorkspaceNotifications(parent)
{
    mounts->setParent(this);
    wake->setParent(this);
    connect(mounts, &MountMonitor::didMount, this, &WorkspaceNotifications::didMount);
    connect(mounts, &MountMonitor::didUnmount, this, &WorkspaceNotifications::didUnmount);
    connect(wake, &LoginWakeMonitor::didWake, this, &WorkspaceNotifications::didWake);
}

} // namespace telvane
