#pragma once

#include "supervision/LoopbackRequest.h"
#include "supervision/OutputTail.h"
#include "supervision/Station.h"

#include <QByteArray>
#include <QFile>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class QProcess;
class QTimer;

namespace telvane {

class AppSettings;
class DnsSdPublisher;
class Power;
class PowerSource;
class SleepAssertion;

// The platform facilities the supervisor works with. Every pointer must outlive the manager; a
// null pointer means "the facility is absent" (nothing is announced, no assertion is held, the
// power source is unknown).
struct ServerPlatform
{
    SleepAssertion* sleepAssertion = nullptr;
    PowerSource* powerSource = nullptr;
    DnsSdPublisher* dnsSd = nullptr;
    // Where node, ffprobe, ffmpeg and server/server.js live; empty means the installed resource
    // folder beside the executable.
    QString resourceDir;
    // The program that makes the AI service's requests; empty means the installed one.
    QString aiClient;
    // The machine's host name as the platform reports it; empty means the real one.
    QString hostName;
};

// Intervals and counts of the supervisor. Tests shorten them; the application keeps these.
struct ServerTimings
{
    int healthIntervalMs = 1000;
    int healthAttempts = 60;
    // Once the server has answered: a check this long after the previous one began, each answer
    // awaited at most the timeout; this many unanswered in a row count as a crash.
    int watchIntervalMs = 15000;
    int watchTimeoutMs = 5000;
    int watchMisses = 3;
    // The n-th unexpected exit waits n times this before the next start. The status message
    // counts in the application's step, also where a test shortens the wait.
    static constexpr int defaultRestartDelayStepMs = 2000;
    int restartDelayStepMs = defaultRestartDelayStepMs;
    int maxRestarts = 5;
    int quitBoundMs = 5000;
    // A child asked to stop that is still running after this long is killed.
    int stopBoundMs = 5000;
    int quitSliceMs = 100;
    int httpTimeoutMs = 60000;
    // How long a start waits for the keyring to give the secrets before it says it failed.
    int keyringWaitMs = 60000;
};

// The supervisor of the media server: launches it, waits for it to answer, announces it, keeps
// the machine awake while it serves, restarts it after a crash and stops it on quit. One instance
// per process; every operation runs on the main thread.
class ServerManager : public Station
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<QString> portNotice READ portNotice NOTIFY portNoticeChanged)
    Q_PROPERTY(bool keepingAwake READ keepingAwake NOTIFY keepingAwakeChanged)
    Q_PROPERTY(QUrl localURL READ localURL NOTIFY addressChanged)
    Q_PROPERTY(QString lanURL READ lanURL NOTIFY addressChanged)

public:
    ServerManager(AppSettings& settings, const ServerPlatform& platform,
                  const ServerTimings& timings = {}, QObject* parent = nullptr);
    ~ServerManager() override;

    Status status() const override { return m_status; }
    KeyringWait keyringWait() const override { return m_keyringWait; }
    std::optional<QString> portNotice() const override { return m_portNotice; }
    void clearPortNotice() override;
    bool keepingAwake() const override { return m_keepingAwake; }
    bool hasBattery() const override;
    bool restartPending() const override;
    QUrl localURL() const override;
    QString lanURL() const override;
    QByteArray appToken() const override { return m_appToken; }

    Power& power() { return *m_power; }
    const OutputTail& outputTail() const { return m_outputTail; }
    QString resourceDir() const { return m_resourceDir; }

    void start() override { start(true); }
    // With `checkClaude`, a start first sees to the AI service's token.
    void start(bool checkClaude);
    // Also drops a restart asked for earlier; a child still running 5 s later is killed.
    void stop() override;
    // For quitting: asks the server to end, waits for it a bounded time while the event loop
    // turns, then kills it. When it returns the exit has been handled and nothing will start
    // again.
    void stopAndWait();
    // The first half of stopAndWait: asks the server to end now and returns, so that the
    // application can take its own things down while the server ends; stopAndWait then waits.
    void beginStop();
    void restart() override;
    void rescanLibrary();
    void openLog();
    void log(const QString& line);

signals:
    // One of the application's own lines for the server log, also when the log could not be
    // opened, so that a service can pass it on to the journal.
    void logged(const QString& line);

private:
    // launch
    void launch();
    void launchFailed(QProcess* process);
    QProcessEnvironment childEnvironment() const;
    QString nodeBinary() const;
    QString serverScript() const;
    QCoro::Task<> startAfterReconnect(quint64 generation, bool checkClaude);
    QCoro::Task<> startAfterProvisioning(quint64 generation);
    // keyring
    void waitForKeyring();
    void keyringAnswered();
    void keyringGaveUp();
    void endKeyringWait();
    // health
    void startHealthCheck();
    void cancelHealthCheck();
    QCoro::Task<> healthCheck(quint64 generation);
    QCoro::Task<> watchHealth(quint64 generation);
    void markRunning();
    // The header that marks a request as the application's own, once the server has a token.
    LoopbackRequest::Headers tokenHeader() const;
    void publishBonjour();
    void tearDownAnnouncements();
    // exit
    void handleExit(QProcess* process, int code);
    // Asks the child to end, and kills it when it has not within the stop bound.
    void terminateChild();
    void scheduleRestart(int delayMs);
    void cancelRestart();
    // log
    void takeOutput(QProcess* process, QByteArrayView chunk);
    // keep-awake
    void applyKeepAwake();
    // reactions
    void subscribe();

    void setStatus(const Status& status);
    void setKeepingAwake(bool awake);

    AppSettings& m_settings;
    ServerPlatform m_platform;
    ServerTimings m_timings;
    QString m_resourceDir;
    QString m_aiClient;
    std::unique_ptr<Power> m_power;

    Status m_status;
    bool m_keepingAwake = false;
    std::optional<QString> m_portNotice;
    QPointer<QProcess> m_process;
    // A health check, a delayed restart and a continuation of start are cancelled by moving
    // their generation on, so that a cancelled one can change nothing.
    quint64 m_healthGeneration = 0;
    QTimer* m_restartTimer = nullptr;
    quint64 m_continuationGeneration = 0;
    KeyringWait m_keyringWait = KeyringWait::none;
    quint64 m_keyringGeneration = 0;
    QTimer* m_keyringTimer = nullptr;
    int m_restartAttempts = 0;
    bool m_expectingExit = false;
    bool m_restartAfterExit = false;
    bool m_reconnecting = false;
    bool m_claudeChecked = false;
    bool m_lastFolderOnline = false;
    std::unique_ptr<QFile> m_logFile;
    OutputTail m_outputTail;
    QByteArray m_appToken;
};

} // namespace telvane
