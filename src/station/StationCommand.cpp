#include "station/StationCommand.h"

#include "library/FolderSuggestion.h"
#include "library/WriteTest.h"
#include "platform/Directories.h"
#include "settings/KeepAwakeMode.h"
#include "settings/Preferences.h"
#include "station/SecretCommands.h"
#include "station/StationBus.h"
#include "station/StationVerbs.h"
#include "supervision/LoopbackRequest.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <qcorotask.h>
#include <sys/stat.h>

namespace telvane {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A call the supervisor answers at once; the bound only keeps a hung one from hanging a script.
constexpr int kCallTimeoutMs = 10000;
// A start may have to mount the share again (30 s) and then wait for the first answer (60 s).
constexpr int kStartTimeoutMs = 100000;
// The supervisor kills a server that has not ended after 5 s.
constexpr int kStopTimeoutMs = 15000;
// The library's counts are a courtesy of a running server: a busy one is not waited for long.
constexpr int kLibraryTimeoutMs = 3000;

void out(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString counted(qint64 count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

void err(const QString& text)
{
    std::fputs(qPrintable(QStringLiteral("telvane-server: ") + text + QLatin1Char('\n')), stderr);
}

} // namespace

bool StationCommand::isVerb(const QByteArray& argument)
{
    return isStationVerb(argument.constData());
}

StationCommand::StationCommand(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{}

StationCommand::~StationCommand() = default;

int StationCommand::run(const QStringList& arguments)
{
    const QString verb = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    if (verb == QLatin1String("log")) {
        if (rest.isEmpty())
            return log(false);
        if (rest == QStringList{QStringLiteral("-f")} ||
            rest == QStringList{QStringLiteral("--follow")})
            return log(true);
    } else if (verb == QLatin1String("set-folder")) {
        if (rest.size() == 1 && !rest.first().isEmpty())
            return setFolder(rest.first());
    } else if (verb == QLatin1String("set")) {
        if (!rest.isEmpty() && SecretCommands::accountOf(rest[0])) {
            if (rest.size() == 1)
                return setSecret(rest[0]);
            // A secret in the arguments would be in the shell's history and the process list.
            err(QStringLiteral("%1 is read from standard input, never from the arguments: "
                               "telvane-server set %1 < file")
                    .arg(rest[0]));
            return usage;
        }
        if (rest.size() == 2)
            return set(rest[0], rest[1]);
    } else if (verb == QLatin1String("move-secrets")) {
        if (rest.size() == 1)
            return moveSecrets(rest[0]);
    } else if (rest.isEmpty()) {
        if (verb == QLatin1String("status"))
            return status();
        if (verb == QLatin1String("start"))
            return start();
        if (verb == QLatin1String("stop"))
            return stop();
        if (verb == QLatin1String("restart"))
            return restart();
    }
    err(QStringLiteral("unexpected arguments '%1'; see telvane-server --help")
            .arg(arguments.join(QLatin1Char(' '))));
    return usage;
}

bool StationCommand::readAll(QVariantMap* values)
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(StationBus::serviceName),
                                                          QLatin1String(StationBus::objectPath),
                                                          kProperties, QStringLiteral("GetAll"));
    message << QLatin1String(StationBus::interfaceName);
    // No owner: no service is to be started for the name, the answer is just "none".
    message.setAutoStartService(false);
    const QDBusReply<QVariantMap> reply = m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid())
        return false;
    *values = reply.value();
    m_lastStatus = values->value(QStringLiteral("Status")).toString();
    return true;
}

bool StationCommand::call(const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QLatin1String(StationBus::serviceName), QLatin1String(StationBus::objectPath),
        QLatin1String(StationBus::interfaceName), method);
    message.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        err(QStringLiteral("%1 failed: %2").arg(method, reply.errorMessage()));
        return false;
    }
    return true;
}

int StationCommand::noStationMessage()
{
    err(QStringLiteral("no Telvane Server runs for this user (nothing owns %1 on the session "
                       "bus). Start the service with \u201csystemctl --user start "
                       "telvane-server\u201d, or open the application.")
            .arg(QLatin1String(StationBus::serviceName)));
    return noStation;
}

void StationCommand::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList&)
{
    if (interface != QLatin1String(StationBus::interfaceName))
        return;
    const auto status = changed.find(QStringLiteral("Status"));
    if (status == changed.end())
        return;
    m_lastStatus = status->toString();
    m_seenStatuses << m_lastStatus;
}

bool StationCommand::waitFor(const std::function<bool(const QString&)>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done(m_lastStatus)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 200);
        // The name's owner may have gone away meanwhile: then nothing will change any more.
        if (!m_bus.interface()->isServiceRegistered(QLatin1String(StationBus::serviceName)))
            return false;
    }
    return true;
}

int StationCommand::status()
{
    QVariantMap values;
    if (!readAll(&values))
        return noStationMessage();
    const QString status = values.value(QStringLiteral("Status")).toString();
    out(QStringLiteral("Status: %1").arg(status));
    out(QStringLiteral("Address: %1").arg(values.value(QStringLiteral("LanURL")).toString()));
    out(QStringLiteral("Port: %1").arg(values.value(QStringLiteral("Port")).toUInt()));
    // The folder's path is the preference store's; whether it is there, the supervisor's.
    QSettings store = Preferences::openStore();
    const QString folder = store.value(Preferences::mediaRoot.key).toString();
    if (folder.isEmpty())
        out(QStringLiteral("Video folder: none"));
    else
        out(QStringLiteral("Video folder: %1 (%2)")
                .arg(folder, values.value(QStringLiteral("FolderOnline")).toBool()
                                 ? QStringLiteral("online")
                                 : QStringLiteral("offline")));
    if (status == QLatin1String("running"))
        printLibrary(values.value(QStringLiteral("Port")).toUInt());
    out(SecretCommands(m_bus).statusLine());
    const QString failure = values.value(QStringLiteral("FailureMessage")).toString();
    if (!failure.isEmpty())
        out(QStringLiteral("Failure: %1").arg(failure));
    return status == QLatin1String("running") ? ok : notRunning;
}

void StationCommand::printLibrary(uint port)
{
    const LoopbackRequest::Answer answer = QCoro::waitFor(
        LoopbackRequest::send(quint16(port), "GET", "/api/source", {}, {}, kLibraryTimeoutMs));
    const QJsonObject local =
        QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("local")).toObject();
    if (answer.status != 200 || !local.contains(QStringLiteral("videos")))
        return;
    out(QStringLiteral("Library: %1 in %2")
            .arg(counted(local.value(QStringLiteral("videos")).toInteger(), QStringLiteral("video"),
                         QStringLiteral("videos")),
                 counted(local.value(QStringLiteral("channels")).toInteger(),
                         QStringLiteral("channel"), QStringLiteral("channels"))));
}

int StationCommand::start()
{
    QVariantMap values;
    if (!readAll(&values))
        return noStationMessage();
    if (m_lastStatus == QLatin1String("running")) {
        out(QStringLiteral("The server is already running at %1")
                .arg(values.value(QStringLiteral("LanURL")).toString()));
        return ok;
    }
    followChanges();
    m_seenStatuses.clear();
    if (!call(QStringLiteral("Start")))
        return failed;
    // A start that cannot begin (no folder, no runtime) fails at once; one that begins passes
    // through "starting" first.
    readAll(&values);
    const bool settled = waitFor(
        [](const QString& s) {
            return s == QLatin1String("running") || s == QLatin1String("failed");
        },
        kStartTimeoutMs);
    readAll(&values);
    if (settled && m_lastStatus == QLatin1String("running")) {
        out(QStringLiteral("The server is running at %1")
                .arg(values.value(QStringLiteral("LanURL")).toString()));
        return ok;
    }
    const QString failure = values.value(QStringLiteral("FailureMessage")).toString();
    err(failure.isEmpty() ? QStringLiteral("the server did not start (it is %1)").arg(m_lastStatus)
                          : QStringLiteral("the server did not start: %1").arg(failure));
    return failed;
}

void StationCommand::followChanges()
{
    m_bus.connect(QLatin1String(StationBus::serviceName), QLatin1String(StationBus::objectPath),
                  kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

int StationCommand::stop()
{
    QVariantMap values;
    if (!readAll(&values))
        return noStationMessage();
    followChanges();
    if (!call(QStringLiteral("Stop")))
        return failed;
    readAll(&values);
    if (!waitFor([](const QString& s) { return s == QLatin1String("stopped"); }, kStopTimeoutMs)) {
        err(QStringLiteral("the server did not stop (it is %1)").arg(m_lastStatus));
        return failed;
    }
    out(QStringLiteral("The server is stopped"));
    return ok;
}

int StationCommand::restart()
{
    QVariantMap values;
    if (!readAll(&values))
        return noStationMessage();
    followChanges();
    m_seenStatuses.clear();
    const bool wasRunning = m_lastStatus == QLatin1String("running");
    if (!call(QStringLiteral("Restart")))
        return failed;
    // A running server keeps its status until it has ended: the restart is done only at a
    // "running" that follows a status of the new start.
    const bool settled = waitFor(
        [this, wasRunning](const QString& s) {
            const bool restarted = !wasRunning || !m_seenStatuses.isEmpty();
            return (restarted && s == QLatin1String("running")) || s == QLatin1String("failed");
        },
        kStopTimeoutMs + kStartTimeoutMs);
    readAll(&values);
    if (settled && m_lastStatus == QLatin1String("running")) {
        out(QStringLiteral("The server is running again at %1")
                .arg(values.value(QStringLiteral("LanURL")).toString()));
        return ok;
    }
    const QString failure = values.value(QStringLiteral("FailureMessage")).toString();
    err(failure.isEmpty()
            ? QStringLiteral("the server did not start again (it is %1)").arg(m_lastStatus)
            : QStringLiteral("the server did not start again: %1").arg(failure));
    return failed;
}

int StationCommand::setFolder(const QString& argument)
{
    // The supervisor takes the folder over (and writes the server's configuration) on Reload: a
    // preference written with none running would lose to the configuration at its next start.
    QVariantMap values;
    if (!readAll(&values))
        return noStationMessage();
    const QFileInfo info(argument);
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    if (!info.isDir()) {
        err(QStringLiteral("there is no folder at %1").arg(path));
        return failed;
    }
    // The wizard's checks: the station keeps its data in the folder, and it should hold videos.
    if (!SetupView::canSaveData(path)) {
        err(QStringLiteral("%1 cannot be written to: the station keeps its data beside the "
                           "videos. On a network share, mount it with an account that can write "
                           "to it, or pick another folder.")
                .arg(path));
        return failed;
    }
    const std::optional<qint64> videos = SetupView::videosIn(path);
    if (!videos) {
        err(QStringLiteral("%1 cannot be read").arg(path));
        return failed;
    }
    QSettings store = Preferences::openStore();
    store.setValue(Preferences::mediaRoot.key, path);
    store.sync();
    if (store.status() != QSettings::NoError) {
        err(QStringLiteral("the settings could not be saved in %1").arg(store.fileName()));
        return failed;
    }
    if (!call(QStringLiteral("Reload")))
        return failed;
    out(QStringLiteral("Video folder: %1 (%2)")
            .arg(path, counted(*videos, QStringLiteral("video"), QStringLiteral("videos"))));
    // As the wizard's last step does: the server serves the new folder from now on.
    return restart();
}

int StationCommand::set(const QString& key, const QString& value)
{
    QVariantMap values;
    if (!readAll(&values))
        return noStationMessage();
    QString preference;
    QVariant stored;
    // The settings screen's own bounds; a script is told rather than corrected.
    if (key == QLatin1String("port")) {
        bool number = false;
        const int port = value.toInt(&number);
        if (!number || port < 1024 || port > 65535) {
            err(QStringLiteral("the port is a number from 1024 to 65535, not '%1'").arg(value));
            return usage;
        }
        preference = Preferences::port.key;
        stored = port;
    } else if (key == QLatin1String("keep-awake")) {
        if (!keepAwakeModeFromRawText(value)) {
            err(QStringLiteral("keep-awake is always, onPower or off, not '%1'").arg(value));
            return usage;
        }
        preference = Preferences::keepAwake.key;
        stored = value;
    } else if (key == QLatin1String("keep-originals")) {
        if (value != QLatin1String("true") && value != QLatin1String("false")) {
            err(QStringLiteral("keep-originals is true or false, not '%1'").arg(value));
            return usage;
        }
        preference = Preferences::keepOriginals.key;
        stored = value == QLatin1String("true");
    } else {
        err(QStringLiteral("there is no setting '%1'; see telvane-server --help").arg(key));
        return usage;
    }
    QSettings store = Preferences::openStore();
    store.setValue(preference, stored);
    store.sync();
    if (store.status() != QSettings::NoError) {
        err(QStringLiteral("the settings could not be saved in %1").arg(store.fileName()));
        return failed;
    }
    if (!call(QStringLiteral("Reload")))
        return failed;
    out(QStringLiteral("%1 is %2").arg(key, value));
    // Keep-awake takes effect at once; the server reads the others when it starts.
    if (key == QLatin1String("keep-awake") || m_lastStatus != QLatin1String("running"))
        return ok;
    return restart();
}

int StationCommand::setSecret(const QString& key)
{
    const int saved = SecretCommands(m_bus).set(key);
    if (saved != ok)
        return saved;
    // The store is the user's: no station needs to run for it, and one that runs reads it again.
    QVariantMap values;
    if (!readAll(&values))
        return ok;
    if (!call(QStringLiteral("Reload")))
        return failed;
    // The server is given its secrets when it starts.
    if (m_lastStatus != QLatin1String("running"))
        return ok;
    return restart();
}

int StationCommand::moveSecrets(const QString& direction)
{
    const int moved = SecretCommands(m_bus).move(direction);
    if (moved != ok)
        return moved;
    QVariantMap values;
    if (readAll(&values) && !call(QStringLiteral("Reload")))
        return failed;
    return ok;
}

int StationCommand::log(bool follow)
{
    m_logPath = Directories::stateHome() + QStringLiteral("/Telvane Server/server.log");
    readLogTail();
    if (!follow) {
        if (!m_log) {
            err(QStringLiteral("there is no server log yet at %1").arg(m_logPath));
            return failed;
        }
        return ok;
    }
    // The supervisor starts the log afresh when it has grown too big: the folder is watched too,
    // so that the new file is followed from its start.
    m_watcher = new QFileSystemWatcher(this);
    const QString folder = QFileInfo(m_logPath).absolutePath();
    QDir().mkpath(folder);
    m_watcher->addPath(folder);
    if (m_log)
        m_watcher->addPath(m_logPath);
    const auto changed = [this] {
        readLogTail();
        if (m_log && !m_watcher->files().contains(m_logPath))
            m_watcher->addPath(m_logPath);
    };
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    return QCoreApplication::exec();
}

void StationCommand::readLogTail()
{
    // Gone, or replaced by a new file (the supervisor starts a new one when the log has grown
    // too big): start again from the new one's beginning.
    struct stat now = {};
    const bool exists = ::stat(QFile::encodeName(m_logPath).constData(), &now) == 0;
    if (m_log && (!exists || now.st_ino != m_logInode || now.st_size < m_log->pos()))
        m_log.reset();
    if (!m_log) {
        auto file = std::make_unique<QFile>(m_logPath);
        if (!file->open(QIODevice::ReadOnly))
            return;
        struct stat opened = {};
        m_logInode = ::fstat(file->handle(), &opened) == 0 ? opened.st_ino : 0;
        m_log = std::move(file);
    }
    for (;;) {
        const QByteArray chunk = m_log->read(1 << 16);
        if (chunk.isEmpty())
            break;
        std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stdout);
    }
    std::fflush(stdout);
}

} // namespace telvane
