#include "app/DesktopProcess.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace telvane {

void identifyDesktopProcess(QGuiApplication& application, const QString& version)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Telvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvane Server"));
    QCoreApplication::setApplicationVersion(version);
    QGuiApplication::setDesktopFileName(QStringLiteral("telvane-server"));
    // A session manager restoring the process would pass its own "-session" argument, which is
    // no option of ours.
    QObject::connect(
        &application, &QGuiApplication::saveStateRequest, &application,
        [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
}

} // namespace telvane
