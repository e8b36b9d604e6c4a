/*
 * Sets the supervisor up and ties it to its surroundings. The constructor settles the resource
 * folder and the AI client, prepares the restart and keyring timers, and connects the signals of
 * the settings, the power source and the sleep assertion. From then on, changes arrive as signals
 * or callbacks and lead to a start, a new keep-awake decision or a library rescan. The addresses
 * are built from the current port on every call, so a port change only has to be announced.
 */
#include "supervision/ServerManager.h"

#include "ai/BuiltInClaude.h"

#include "platform/DnsSdPublisher.h"
#include "platform/PowerSource.h"
#include "platform/SleepAssertion.h"
#include "settings/AppSettings.h"
#include "supervision/KeepAwake.h"
#include "supervision/LoopbackRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <QTimer>

namespace telvane {

ServerManager::ServerManager(AppSettings& settings, const ServerPlatform& platform,
                             const ServerTimings& timings, QObject* parent)
    : Station(parent), m_settings(settings), m_platform(platform), m_timings(timings),
      m_power(std::make_unique<Power>(platform.powerSource)), m_restartTimer(new QTimer(this)),
      m_keyringTimer(new QTimer(this))
{
    m_resourceDir = platform.resourceDir;
    // canonicalPath() gives an empty string when the folder does not exist; start() then looks for
    // /node and /server/server.js.
    if (m_resourceDir.isEmpty())
        m_resourceDir = QDir(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/../share/telvane-server"))
                            .canonicalPath();
    m_aiClient = platform.aiClient.isEmpty() ? AIService::installedClient() : platform.aiClient;
    m_restartTimer->setSingleShot(true);
    m_restartTimer->setTimerType(Qt::PreciseTimer);
    // handleExit() arms this timer: with a step of 2000 ms, the third crash in a row waits 6000
    // ms.
    connect(m_restartTimer, &QTimer::timeout, this, [this] { start(true); });
    m_keyringTimer->setSingleShot(true);
    connect(m_keyringTimer, &QTimer::timeout, this, &ServerManager::keyringGaveUp);
    if (m_platform.sleepAssertion)
        connect(m_platform.sleepAssertion, &SleepAssertion::heldChanged, this,
                [this](bool held) { setKeepingAwake(held); });
    subscribe();
}

ServerManager::~ServerManager()
{
    // A held assertion or a published service must not outlive the supervisor.
    if (m_platform.sleepAssertion)
        m_platform.sleepAssertion->setWanted(false, {});
    if (m_platform.dnsSd)
        m_platform.dnsSd->withdraw();
}

void ServerManager::clearPortNotice()
{
    m_portNotice.reset();
    emit portNoticeChanged();
}

bool ServerManager::hasBattery() const
{
    return m_power->hasBattery();
}

QUrl ServerManager::localURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_settings.port()));
}

QString ServerManager::lanURL() const
{
    QString host =
        m_platform.hostName.isEmpty() ? QSysInfo::machineHostName() : m_platform.hostName;
    if (!host.endsWith(QStringLiteral(".local")))
        host += QStringLiteral(".local");
    return QStringLiteral("http://%1:%2").arg(host).arg(m_settings.port());
}

void ServerManager::setStatus(const Status& status)
{
    // Stored before the signal, so that a slot reading status() sees the new value.
    m_status = status;
    emit statusChanged();
}

void ServerManager::setKeepingAwake(bool awake)
{
    m_keepingAwake = awake;
    emit keepingAwakeChanged();
}

void ServerManager::subscribe()
{
    connect(&m_settings, &AppSettings::portChanged, this, &ServerManager::addressChanged);
    connect(&m_settings, &AppSettings::secretsRead, this, &ServerManager::keyringAnswered);
    // Reactions run in a later turn of the event loop than the change that caused them.
    connect(&m_settings, &AppSettings::keepAwakeChanged, this, &ServerManager::applyKeepAwake,
            Qt::QueuedConnection);
    // This callback has no receiver object through which Qt could disconnect it, so the QPointer
    // guards against a call after the manager is gone.
    m_power->watch([self = QPointer<ServerManager>(this)] {
        if (!self)
            return;
        self->applyKeepAwake();
        emit self->powerSourceChanged();
    });
    // The starting value to compare with: only a change from offline to online asks for a rescan,
    // not a repeated online signal.
    m_lastFolderOnline = m_settings.folderOnline();
    connect(&m_settings, &AppSettings::folderOnlineChanged, this, [this] {
        const bool online = m_settings.folderOnline();
        const bool cameBack = online && !m_lastFolderOnline;
        m_lastFolderOnline = online;
        if (cameBack)
            QMetaObject::invokeMethod(this, &ServerManager::rescanLibrary, Qt::QueuedConnection);
    });
}

void ServerManager::rescanLibrary()
{
    // Checked when the queued call runs, since the server may have stopped after the folder came
    // back.
    if (m_status.kind() != Status::Kind::running)
        return;
    LoopbackRequest::Headers headers = tokenHeader();
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    log(QStringLiteral("── video folder is back: rescanning"));
    // Nothing waits for the answer: the server rescans on its own.
    LoopbackRequest::send(quint16(m_settings.port()), "POST", "/api/library/scan",
                          std::move(headers), "{}", m_timings.httpTimeoutMs);
}

LoopbackRequest::Headers ServerManager::tokenHeader() const
{
    // Empty until the first launch() makes a token; no header is sent then.
    if (m_appToken.isEmpty())
        return {};
    return {{kAppTokenHeader, m_appToken}};
}

} // namespace telvane
