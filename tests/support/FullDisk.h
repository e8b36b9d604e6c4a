#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QString>

namespace telvane::test {

// A small tmpfs mounted on a folder (the test runs in a private mount namespace), that can be
// filled to the last byte and emptied again. Unmounted when the object goes away.
class FullDisk
{
public:
    explicit FullDisk(const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = runShell(QStringLiteral("mount -t tmpfs -o size=256k tmpfs '%1'").arg(folder));
    }
    ~FullDisk()
    {
        if (m_mounted)
            runShell(QStringLiteral("umount -l '%1'").arg(m_folder));
    }
    bool mounted() const { return m_mounted; }

    // dd stops with an error once nothing more fits.
    void fill() const
    {
        runShell(QStringLiteral("dd if=/dev/zero of='%1/.filler' bs=4k 2>/dev/null; true")
                     .arg(m_folder));
    }
    void empty() const { QFile::remove(m_folder + QStringLiteral("/.filler")); }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace telvane::test
