/*
 * Merges the signals of three monitors into didMount, didUnmount and didWake by connecting signal
 * to signal. Construction always passes through the MountsOnly constructor, which wires the mount
 * table; follow adds GVfs shares and wake, either during construction or later through
 * followDesktopServices. The monitors become children, so they are deleted with this object.
 */
#include "platform/LinuxWorkspaceNotifications.h"

#include "platform/GvfsMonitor.h"
#include "platform/LoginWakeMonitor.h"
#include "platform/MountMonitor.h"

namespace telvane {

LinuxWorkspaceNotifications::LinuxWorkspaceNotifications(QObject* parent)
    : LinuxWorkspaceNotifications(new MountMonitor, new LoginWakeMonitor, parent)
{}

LinuxWorkspaceNotifications::LinuxWorkspaceNotifications(MountMonitor* mounts,
                                                         LoginWakeMonitor* wake, QObject* parent)
    : LinuxWorkspaceNotifications(mounts, new GvfsMonitor, wake, parent)
{}

LinuxWorkspaceNotifications::LinuxWorkspaceNotifications(MountMonitor* mounts, GvfsMonitor* shares,
                                                         LoginWakeMonitor* wake, QObject* parent)
    : LinuxWorkspaceNotifications(mounts, MountsOnly{})
{
    // The MountsOnly constructor takes no parent, so it is set here.
    setParent(parent);
    follow(shares, wake);
}

LinuxWorkspaceNotifications::LinuxWorkspaceNotifications(MountMonitor* mounts, MountsOnly)
    : m_mounts(mounts)
{
    mounts->setParent(this);
    connect(mounts, &MountMonitor::didMount, this, &WorkspaceNotifications::didMount);
    connect(mounts, &MountMonitor::didUnmount, this, &WorkspaceNotifications::didUnmount);
}

std::unique_ptr<LinuxWorkspaceNotifications> LinuxWorkspaceNotifications::followingMountsFirst()
{
    // The constructor is private, which std::make_unique could not reach; no parent is set, so the
    // pointer is the sole owner.
    return std::unique_ptr<LinuxWorkspaceNotifications>(
        new LinuxWorkspaceNotifications(new MountMonitor, MountsOnly{}));
}

void LinuxWorkspaceNotifications::followDesktopServices()
{
    // A second pair of monitors would report each share change and wake twice.
    if (!m_followsDesktopServices)
        follow(new GvfsMonitor, new LoginWakeMonitor);
}

void LinuxWorkspaceNotifications::follow(GvfsMonitor* shares, LoginWakeMonitor* wake)
{
    m_followsDesktopServices = true;
    shares->setParent(this);
    wake->setParent(this);
    connect(shares, &GvfsMonitor::didMount, this, &WorkspaceNotifications::didMount);
    connect(shares, &GvfsMonitor::didUnmount, this, &WorkspaceNotifications::didUnmount);
    connect(wake, &LoginWakeMonitor::didWake, this, &WorkspaceNotifications::didWake);
}

} // namespace telvane
