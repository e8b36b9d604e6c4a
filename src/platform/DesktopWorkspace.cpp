/*
 * Passes URLs and folders on to the desktop. QDesktopServices is both the direct way and the
 * fallback when the file manager's D-Bus call fails or no mount helper can be started. Nothing
 * here waits for a file manager's answer or for a mount to finish.
 */
#include "platform/DesktopWorkspace.h"

#include "platform/ChildProcess.h"
#include "platform/RemountCommand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace telvane {

namespace {
constexpr int kFileManagerTimeoutMs = 5000;
}

DesktopWorkspace::DesktopWorkspace(QString fstabPath) : m_fstabPath(std::move(fstabPath)) {}

void DesktopWorkspace::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void DesktopWorkspace::revealFolder(const QString& path)
{
    // Made absolute because the URL is read by another process with its own working folder.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The empty string is the startup id, which is left unset.
    call << QStringList{folder.toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call, kFileManagerTimeoutMs));
    // The watcher is its own context and frees itself, and the folder is captured by value, so the
    // answer may come after this object is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* finished) {
                         // No file manager service, or one that failed: open the folder itself.
                         if (finished->isError())
                             QDesktopServices::openUrl(folder);
                         finished->deleteLater();
                     });
}

void DesktopWorkspace::openRemountUrl(const QUrl& url)
{
    const std::optional<RemountCommand> command = remountCommand(
        url, readFstab(m_fstabPath), QStandardPaths::findExecutable(QStringLiteral("mount")),
        QStandardPaths::findExecutable(QStringLiteral("gio")));
    if (command) {
        QProcess process;
        process.setProgram(command->program);
        process.setArguments(command->arguments);
        process.setProcessEnvironment(desktopChildEnvironment());
        if (process.startDetached())
            return;
    }
    // Reached when no command fits the URL or its program did not start. A mount that starts and
    // then fails does not come back here.
    QDesktopServices::openUrl(url);
}

} // namespace telvane
