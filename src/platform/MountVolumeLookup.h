#pragma once

#include "platform/PathProbe.h"
#include "platform/VolumeLookup.h"

namespace telvane {

struct MountVolumeLookupOptions
{
    QString mountinfoPath = QStringLiteral("/proc/self/mountinfo");
    // Where GVfs shows its shares, one folder each; empty means $XDG_RUNTIME_DIR/gvfs.
    QString gvfsRoot;
    PathStatFunction stat = statPath;
    std::chrono::milliseconds statBound{1000};
};

// Folder facts from the kernel's mount table and GVfs. Every stat of the folder goes through a
// bounded probe, so a share whose server went away costs the caller at most the bound.
class MountVolumeLookup : public VolumeLookup
{
public:
    MountVolumeLookup();
    explicit MountVolumeLookup(MountVolumeLookupOptions options);

    bool isOnlineDirectory(const QString& path) const override;
    std::optional<QUrl> remountUrl(const QString& path) const override;

private:
    QString m_mountinfoPath;
    QString m_gvfsRoot;
    PathProbe m_probe;
};

} // namespace telvane
