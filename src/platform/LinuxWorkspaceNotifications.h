#pragma once

#include "platform/WorkspaceNotifications.h"

namespace telvane {

class LoginWakeMonitor;
class MountMonitor;

// The workspace notifications on Linux: mounts and unmounts from the kernel's mount table, wake
// from logind.
class LinuxWorkspaceNotifications : public WorkspaceNotifications
{
    Q_OBJECT
public:
    explicit LinuxWorkspaceNotifications(QObject* parent = nullptr);
    // Takes both monitors over as children.
    LinuxWorkspaceNotifications(MountMonitor* mounts, LoginWakeMonitor* wake,
                                QObject* parent = nullptr);
};

} // namespace telvane
