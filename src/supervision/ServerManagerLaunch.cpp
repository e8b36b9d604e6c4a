#include "ai/AIService.h"
#include "ai/BuiltInClaude.h"
#include "platform/ChildProcess.h"
#include "platform/OutputPipe.h"
#include "settings/AppSettings.h"
#include "settings/Preferences.h"
#include "supervision/PortProbe.h"
#include "supervision/ServerManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <array>
#include <cerrno>

namespace telvane {

namespace {

bool isExecutableFile(const QString& path)
{
    // A folder can carry the execute bit too, so the path must also be a regular file.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QByteArray newAppToken()
{
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();
}

bool portIsFree(int port)
{
    // The IPv6 probe runs only after the IPv4 one succeeded.
    return PortProbe::canBind(port, false) && PortProbe::canBind(port, true);
}

} // namespace

QString ServerManager::nodeBinary() const
{
    return m_resourceDir + QStringLiteral("/node");
}

QString ServerManager::serverScript() const
{
    return m_resourceDir + QStringLiteral("/server/server.js");
}

void ServerManager::start(bool checkClaude)
{
    if (m_process) {
        if (m_status.isFailed())
            restart();
        return;
    }
    m_settings.syncFromServerConfig();
    // Without its viewer password the server would serve the library to anyone on the network.
    if (!m_settings.secretKnown(Preferences::viewerPassword.key)) {
        waitForKeyring();
        return;
    }
    endKeyringWait();
    if (!m_settings.hasMediaRoot() && !m_settings.ftp().isSet()) {
        setStatus(Status::stopped());
        return;
    }

    m_settings.refreshFolderStatus();
    if (!m_settings.folderOnline() && m_settings.remountURL() && !m_reconnecting) {
        m_reconnecting = true;
        setStatus(Status::starting());
        startAfterReconnect(m_continuationGeneration, checkClaude);
        return;
    }

    if (!isExecutableFile(nodeBinary()) || !QFileInfo::exists(serverScript())) {
        setStatus(Status::failed(tr("The bundled server is missing. Reinstall the app.")));
        return;
    }

    if (checkClaude && m_settings.anthropicKey().isEmpty() &&
        !(m_claudeChecked && !m_settings.aiToken().isEmpty())) {
        m_claudeChecked = true;
        setStatus(Status::starting());
        startAfterProvisioning(m_continuationGeneration);
        return;
    }

    const int base = m_settings.port();
    if (!portIsFree(base)) {
        int found = 0;
        for (int candidate = base + 1; candidate <= base + 10; ++candidate) {
            if (portIsFree(candidate)) {
                found = candidate;
                break;
            }
        }
        if (found == 0) {
            setStatus(Status::failed(tr("Port %1 and the next ten are in use by other apps. Pick "
                                        "another port in Settings.")
                                         .arg(base)));
            return;
        }
        m_settings.setPort(found);
        m_portNotice = tr("Port %1 was in use by another app, so the server is on port %2 now. The "
                          "Apple TV finds it on its own; a typed address needs :%2.")
                           .arg(base)
                           .arg(found);
        emit portNoticeChanged();
    }
    launch();
}

QCoro::Task<> ServerManager::startAfterReconnect(quint64 generation, bool checkClaude)
{
    QPointer<ServerManager> self(this);
    co_await m_settings.reconnectVideoFolder();
    if (!self)
        co_return;
    // A stop while the share was being mounted again means the user no longer wants a start.
    // A start that follows the token request must not ask for a token again: with a share that
    // stays away and a service that gives none, the two waits would take turns for ever.
    if (self->m_continuationGeneration == generation)
        self->start(checkClaude);
    // Cleared only after start() has returned, since that call relies on the flag; it is also
    // cleared when a stop made the start unwanted, so that a later start may reconnect again.
    self->m_reconnecting = false;
}

QCoro::Task<> ServerManager::startAfterProvisioning(quint64 generation)
{
    QPointer<ServerManager> self(this);
    co_await AIService::prepareBuiltInClaude(m_settings, m_aiClient);
    // Passing false skips the token gate, so a request that brought no token still leads to a
    // launch instead of another request.
    if (self && self->m_continuationGeneration == generation)
        self->start(false);
}

QProcessEnvironment ServerManager::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NODE_OPTIONS"));
    env.insert(QStringLiteral("NODE_ENV"), QStringLiteral("production"));
    env.insert(QStringLiteral("PORT"), QString::number(m_settings.port()));
    env.insert(QStringLiteral("HOSTNAME"), QStringLiteral("0.0.0.0"));
    env.insert(QStringLiteral("TL_DATA_DIR"), m_settings.dataDir());
    env.insert(QStringLiteral("HOME_SERVER"), QStringLiteral("true"));
    env.insert(QStringLiteral("LOCAL_MODE"), QStringLiteral("true"));
    env.insert(QStringLiteral("NEXTAUTH_SECRET"), m_settings.nextAuthSecret());
    env.insert(QStringLiteral("NEXTAUTH_URL"), lanURL());
    env.insert(QStringLiteral("TL_APP_TOKEN"), QString::fromLatin1(m_appToken));
    env.insert(QStringLiteral("FFPROBE_PATH"), m_resourceDir + QStringLiteral("/ffprobe"));
    const QString ffmpeg = m_resourceDir + QStringLiteral("/ffmpeg");
    if (isExecutableFile(ffmpeg))
        env.insert(QStringLiteral("FFMPEG_PATH"), ffmpeg);
    if (!m_settings.viewerPassword().isEmpty())
        env.insert(QStringLiteral("VIEWER_PASSWORD"), m_settings.viewerPassword());

    for (const char* name :
         {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_BASE_URL", "AI_PROXY_ENABLED"})
        env.remove(QString::fromLatin1(name));
    if (!m_settings.anthropicKey().isEmpty()) {
        env.insert(QStringLiteral("ANTHROPIC_API_KEY"), m_settings.anthropicKey());
    } else if (!m_settings.aiToken().isEmpty()) {
        env.insert(QStringLiteral("ANTHROPIC_API_KEY"), m_settings.aiToken());
        env.insert(QStringLiteral("ANTHROPIC_BASE_URL"),
                   AIService::proxyURL(m_settings.defaults()).toString(QUrl::FullyEncoded));
    }

    for (const char* name : {"FTP_HOST", "FTP_PORT", "FTP_USER", "FTP_PASS", "FTP_REMOTE_PATH",
                             "FTP_SECURE", "REMOTE_MEDIA_BASE"})
        env.remove(QString::fromLatin1(name));
    const auto ftp = m_settings.ftp().environment();
    for (auto it = ftp.cbegin(); it != ftp.cend(); ++it)
        env.insert(it.key(), it.value());

    for (const char* name : {"TMDB_API_KEY", "TMDB_API_BASE", "TMDB_REGION"})
        env.remove(QString::fromLatin1(name));
    if (!m_settings.tmdbKey().isEmpty())
        env.insert(QStringLiteral("TMDB_API_KEY"), m_settings.tmdbKey());
    if (!m_settings.keepOriginals())
        env.insert(QStringLiteral("KEEP_ORIGINALS"), QStringLiteral("false"));
    return env;
}

void ServerManager::launch()
{
    setStatus(Status::starting());
    m_expectingExit = false;
    m_outputTail.clear();
    openLog();
    const auto root = m_settings.mediaRoot();
    log(QStringLiteral("── starting server on port %1, media root %2")
            .arg(m_settings.port())
            .arg(root ? *root : QStringLiteral("?")));

    // A new run, a new token: one that leaked from an earlier run opens nothing.
    m_appToken = newAppToken();
    emit appTokenChanged();
    auto* process = new QProcess(this);
    process->setProgram(nodeBinary());
    process->setArguments(QStringList{serverScript()});
    process->setWorkingDirectory(m_settings.dataDir());
    process->setProcessEnvironment(childEnvironment());
    process->setStandardInputFile(QProcess::nullDevice());
    endWithParent(*process);
    // One pipe for both output streams, read by us rather than by QProcess.
    auto* output = new OutputPipe(
        [this, process](QByteArrayView chunk) { takeOutput(process, chunk); }, process);
    if (!output->open()) {
        const QString error = qt_error_string(errno);
        delete process;
        setStatus(Status::failed(tr("Couldn't start the server: %1").arg(error)));
        log(QStringLiteral("start failed: no output pipe: %1").arg(error));
        return;
    }
    output->attach(*process);

    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            launchFailed(process);
    });
    connect(process, &QProcess::finished, this,
            [this, process, output](int code, QProcess::ExitStatus) {
                // Whatever is still in the pipe belongs to this run's log and reason.
                output->drain();
                if (m_process == process)
                    m_outputTail.finish();
                // A killed child reports its signal's number as the exit code. The exit is
                // handled in a later turn, after this run's output; quitting handles it at once
                // instead, and then the queued call finds nothing left to do.
                QMetaObject::invokeMethod(
                    process, [this, process, code] { handleExit(process, code); },
                    Qt::QueuedConnection);
            });

    m_process = process;
    process->start();
    output->closeWriteEnd();
    if (m_process == process && process->state() != QProcess::NotRunning)
        startHealthCheck();
}

void ServerManager::launchFailed(QProcess* process)
{
    if (m_process != process)
        return;
    m_process.clear();
    process->deleteLater();
    // A restart asked for before the refusal was known belongs to this server, which never ran.
    m_restartAfterExit = false;
    cancelHealthCheck();
    setStatus(Status::failed(tr("Couldn't start the server: %1").arg(process->errorString())));
    log(QStringLiteral("start failed: %1 (%2)").arg(process->errorString(), process->program()));
}

} // namespace telvane
