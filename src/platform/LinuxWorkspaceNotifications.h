#pragma once

#include "platform/WorkspaceNotifications.h"

#include <memory>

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

    // The kernel's mount table at once, GVfs and logind from followDesktopServices() on: a
    // start that has something to show first need not wait for their buses' round trips.
    static std::unique_ptr<LinuxWorkspaceNotifications> followingMountsFirst();
    // Follows GVfs and logind with the default monitors, where they are not followed yet.
    void followDesktopServices();

    // The kernel's mount table follower, whose reading the volume lookup shares.
    MountMonitor* mountMonitor() const { return m_mounts; }

private:
    struct MountsOnly
    {};
    LinuxWorkspaceNotifications(MountMonitor* mounts, MountsOnly);
    void follow(GvfsMonitor* shares, LoginWakeMonitor* wake);

    MountMonitor* m_mounts;
    bool m_followsDesktopServices = false;
};

} // namespace telvane
