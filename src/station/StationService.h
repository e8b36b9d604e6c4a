#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace telvane {

class AppSettings;
class HeadlessWorkspace;
class QuitSignals;
class ServerManager;
class SettingsBackends;
class StationBus;
class StationSecrets;

// The station without a desktop: the settings model and the supervisor with their Linux
// backends, the supervisor on the session bus, and the journal, in a process that needs no
// display. It starts the server when a video folder is set, as the tray does at login, and
// stops it and waits for it on SIGTERM or SIGINT.
class StationService : public QObject
{
    Q_OBJECT

public:
    // The process's exit status when another supervisor has the station already: the unit does
    // not start it again for that.
    static constexpr int nameTakenStatus = 75;

    // `resourceDir` and `aiClient`: where the media server and the AI service's program are.
    StationService(QString resourceDir, QString aiClient, QObject* parent = nullptr);
    ~StationService() override;

    // Runs the station until it is asked to end; the process's exit status.
    int run();

private:
    int nameTaken();
    void quit();
    void reportStatus();
    // Says in the journal where the secrets come from, and why the file is refused if it is.
    void reportSecrets();

    QString m_resourceDir;
    QString m_aiClient;
    std::unique_ptr<QuitSignals> m_signals;
    std::unique_ptr<StationSecrets> m_secretStore;
    std::unique_ptr<HeadlessWorkspace> m_workspace;
    std::unique_ptr<SettingsBackends> m_backends;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<ServerManager> m_server;
    std::unique_ptr<StationBus> m_bus;
    QString m_reportedStatus;
    bool m_quitting = false;
};

} // namespace telvane
