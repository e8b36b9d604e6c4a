#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The setup wizard's volume list, free of any widget: the wizard only calls these.
namespace telvane::SetupView {

// One row of the volume list.
struct Volume
{
    // Declaration order is also the order of the list.
    enum class Kind { drive, share, disk };

    QString id; // the mount path; also what is inspected when the row is picked
    QString name;
    Kind kind = Kind::disk;
    QString detail; // the mount path, or "Network share · {address}"

    friend bool operator==(const Volume&, const Volume&) = default;
};

// Where the machine is read from. Tests point these at a fixture tree that describes any machine.
struct VolumeSources
{
    // Prefix of /proc/self/mountinfo, /sys and /dev/disk/by-label.
    QString root = QStringLiteral("/");
    // The GVfs FUSE folder; empty when there is none.
    QString gvfsFolder;

    // The running machine: root "/" and $XDG_RUNTIME_DIR/gvfs.
    static VolumeSources system();
};

// The mounted volumes that could hold a video library, drives first, then shares, then other
// disks, each kind in the order the mount table lists it.
QList<Volume> mountedVolumes(const VolumeSources& sources = VolumeSources::system());

// A network address as shown to the user: the same URL without its user name and password.
QString displayAddress(const QUrl& url);

} // namespace telvane::SetupView
