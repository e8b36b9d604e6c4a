#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace telvane {

// The URL from which a kernel network mount can be mounted again, from its mountinfo source:
// cifs/smb3 "//server/share" → smb://server/share, nfs/nfs4 "server:/export" →
// nfs://server/export, fuse.sshfs "user@host:/path" → sftp://user@host/path. None for any other
// filesystem or a source that does not parse.
std::optional<QUrl> remountUrlForMount(const QString& fsType, const QString& source);

// The URL of a GVfs share from the name of its folder under the GVfs root, for example
// "smb-share:server=nas,share=films,user=me" → smb://me@nas/films. None for a kind of share that
// has no such URL.
std::optional<QUrl> remountUrlForGvfsShare(const QString& folderName);

} // namespace telvane
