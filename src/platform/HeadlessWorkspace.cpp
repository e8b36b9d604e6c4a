#include "platform/HeadlessWorkspace.h"

#include "platform/RemountCommand.h"

#include <QProcess>
#include <QStandardPaths>

namespace telvane {

HeadlessWorkspace::HeadlessWorkspace(QString fstabPath) : m_fstabPath(std::move(fstabPath)) {}

void HeadlessWorkspace::openUrl(const QUrl&) {}

void HeadlessWorkspace::revealFolder(const QString&) {}

void HeadlessWorkspace::openRemountUrl(const QUrl& url)
{
    const std::optional<RemountCommand> command = remountCommand(
        url, readFstab(m_fstabPath), QStandardPaths::findExecutable(QStringLiteral("mount")),
        QStandardPaths::findExecutable(QStringLiteral("gio")));
    // Without a desktop nobody could answer a URL handed over instead; the folder simply stays
    // offline until the share is back.
    if (command && !QProcess::startDetached(command->program, command->arguments))
        qWarning("Telvane Server: could not run %s to mount the video folder's share again",
                 qPrintable(command->program));
}

} // namespace telvane
