/*
 * Runs a station from start to exit: it builds the secret store, backends, settings and server
 * manager, puts them on the session bus, and then turns the event loop. The bus name is claimed
 * before the server is started, so a process that loses the name ends without calling start().
 * While the loop runs, server output and status changes go to the journal, and a request to reload
 * reads preferences and secrets again. A quit signal stops the server first and ends the loop
 * afterwards.
 */
#include "station/StationService.h"

#include "platform/HeadlessWorkspace.h"
#include "platform/LinuxWorkspaceNotifications.h"
#include "settings/AppSettings.h"
#include "station/JournalLog.h"
#include "station/LinuxServerBackends.h"
#include "station/PreferenceReload.h"
#include "station/QuitSignals.h"
#include "station/SettingsBackends.h"
#include "station/StationBus.h"
#include "station/StationSecrets.h"
#include "supervision/ServerManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace telvane {

StationService::StationService(QString resourceDir, QString aiClient, QObject* parent)
    : QObject(parent), m_resourceDir(std::move(resourceDir)), m_aiClient(std::move(aiClient))
{}

// Takes the objects down from user to used: the bus object refers to the server and the settings,
// and the server was made from the settings. The remaining members follow in reverse order of
// declaration, so the backends and the secret store outlive the settings built on them.
StationService::~StationService()
{
    m_bus.reset();
    m_server.reset();
    m_settings.reset();
}

// Returns nameTakenStatus when the name is not to be had, otherwise the event loop's result.
// Without a session bus, interface() is null and the early check is skipped; claim() then decides.
int StationService::run()
{
    // Another supervisor's station is left alone: nothing of it, not even its data files, is
    // touched by making a settings model here.
    if (QDBusConnection::sessionBus().interface() &&
        QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QLatin1String(StationBus::serviceName)))
        return nameTaken();
    m_signals = std::make_unique<QuitSignals>();
    connect(m_signals.get(), &QuitSignals::quitRequested, this, &StationService::quit);

    // Each object is handed the ones made before it, some as raw pointers, so this order matters
    // and the members must stay alive together.
    m_secretStore = std::make_unique<StationSecrets>(QDBusConnection::sessionBus());
    m_workspace = std::make_unique<HeadlessWorkspace>();
    m_backends = std::make_unique<SettingsBackends>(m_secretStore.get());
    m_backends->notifications().followDesktopServices();
    // The login item belongs to the desktop session: the service neither reads nor changes it.
    m_settings = std::make_unique<AppSettings>(m_backends->platform(m_workspace.get()));
    m_server = makeLinuxServerManager(*m_settings, m_resourceDir, m_aiClient);

    m_bus = std::make_unique<StationBus>(*m_server, *m_settings, [this] {
        reloadPreferences(*m_settings);
        // The secrets may have been set or moved by the command line meanwhile.
        m_secretStore->choose();
        // Must follow choose(), or the secrets would be read from the store that was in use before
        // the move.
        m_settings->readEverySecretAgain();
        JournalLog::write(JournalLog::Priority::info,
                          QStringLiteral("Settings read again from the preference file"));
        reportSecrets();
    });
    // Another process can take the name after the check at the top, so this claim is the one that
    // counts.
    if (!m_bus->claim(QDBusConnection::sessionBus()))
        return nameTaken();
    connect(m_server.get(), &ServerManager::logged, this,
            [](const QString& line) { JournalLog::write(JournalLog::Priority::info, line); });
    // Connected before start(), so that the first status changes are reported too.
    connect(m_server.get(), &ServerManager::statusChanged, this, &StationService::reportStatus);

    JournalLog::write(JournalLog::Priority::info,
                      QStringLiteral("Telvane Server %1 runs as a service; log: %2")
                          .arg(QCoreApplication::applicationVersion(), m_settings->logFile()));
    reportSecrets();
    if (m_settings->hasMediaRoot())
        m_server->start(true);
    else
        JournalLog::write(JournalLog::Priority::notice,
                          QStringLiteral("No video folder is set: the server waits for one "
                                         "(telvane-server set-folder, or the application)."));
    // The loop runs with or without a video folder, which keeps the station on the bus while it
    // has no server to run.
    return QCoreApplication::exec();
}

int StationService::nameTaken()
{
    JournalLog::write(JournalLog::Priority::error,
                      QStringLiteral("Another Telvane Server already runs this station (%1 is "
                                     "taken on the session bus); this one ends.")
                          .arg(QLatin1String(StationBus::serviceName)));
    return nameTakenStatus;
}

// The flag is set before the wait, so a further quit request returns at once instead of stopping
// the server again. The loop is told to end only after stopAndWait() has returned.
void StationService::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    JournalLog::write(JournalLog::Priority::info, QStringLiteral("Stopping the station"));
    m_server->stopAndWait();
    QCoreApplication::quit();
}

void StationService::reportSecrets()
{
    // Only the file can report a problem here; with the keyring chosen, problem() is always empty.
    if (const std::optional<QString> problem = m_secretStore->problem()) {
        JournalLog::write(JournalLog::Priority::error,
                          QStringLiteral("The secrets are not read: %1. The server is not "
                                         "started without its viewer password.")
                              .arg(*problem));
        return;
    }
    JournalLog::write(JournalLog::Priority::info,
                      QStringLiteral("Secrets: %1").arg(m_secretStore->description()));
}

// Compares the finished text, not the kind, with the last one written. A second "Server stopped"
// in a row is dropped, while a start on port 8081 after one on 8080 is logged. Only the latest
// text is kept, so stopped, starting, stopped gives three entries.
void StationService::reportStatus()
{
    const ServerManager::Status status = m_server->status();
    QString text;
    JournalLog::Priority priority = JournalLog::Priority::info;
    switch (status.kind()) {
    case ServerManager::Status::Kind::stopped:
        text = QStringLiteral("Server stopped");
        break;
    case ServerManager::Status::Kind::starting:
        text = QStringLiteral("Server starting on port %1").arg(m_settings->port());
        break;
    case ServerManager::Status::Kind::running:
        text = QStringLiteral("Server running at %1").arg(m_server->lanURL());
        break;
    case ServerManager::Status::Kind::failed:
        text = status.message();
        priority = JournalLog::Priority::error;
        break;
    }
    // A status is told again on every assignment; the journal gets each one once.
    if (text == m_reportedStatus)
        return;
    m_reportedStatus = text;
    JournalLog::write(priority, text);
}

} // namespace telvane
