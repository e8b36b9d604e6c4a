#pragma once

#include "platform/WorkspaceNotifications.h"

namespace telvane {

class GvfsMonitor;
class LoginWakeMonitor;
class MountMonitor;

// The workspace notifications on Linux: mounts and unmounts from the kernel's mount table and
// from GVfs, wake from logind.
class LinuxWorkspaceNotifications : public WorkspaceNotifications
{
    Q_OBJECT
public:
    explicit LinuxWorkspaceNotifications(QObject* parent = nullptr);
    // Takes the monitors over as children; without a GVfs monitor, the default one.
    LinuxWorkspaceNotifications(MountMonitor* mounts, LoginWakeMonitor* wake,
                                QObject* parent = nullptr);
    LinuxWorkspaceNotifications(MountMonitor* mounts, GvfsMonitor* shares, LoginWakeMonitor* wake,
                                QObject* parent = nullptr);

    // The kernel's mount table follower, whose reading the volume lookup shares.
    MountMonitor* mountMonitor() const { return m_mounts; }

private:
    MountMonitor* m_mounts;
};

} // namespace telvane
