/*
 * Mirrors a station in another process through a map of its D-Bus properties, m_values, which the
 * getters read without a round trip. Everything starts from the owner of the station's name:
 * askOwner() and ownerChanged() lead to takeOwner(), which either falls back to the values of a
 * stopped station or reads properties and token from the new owner. Full reads and change signals
 * both end in take(), which compares old and new values and emits the Station signals. The
 * controls take the other direction, through a queue that keeps their order.
 */
#include "station/RemoteStation.h"

#include "settings/AppSettings.h"
#include "station/StationBus.h"

#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

namespace telvane {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A failed read is repeated while the count before it is 0 to 4, so there are at most six reads
// for one owner, with at least a second of waiting in all.
constexpr int kReadAttempts = 5;
constexpr int kReadRetryMs = 200;

QString stationName()
{
    return QLatin1String(StationBus::serviceName);
}

QString stationPath()
{
    return QLatin1String(StationBus::objectPath);
}

QString stationInterface()
{
    return QLatin1String(StationBus::interfaceName);
}

// The values a station without a supervisor shows: nothing runs, nothing waits. Its addresses
// stay as they were: the port is the user's preference, whoever serves on it.
const QVariantMap& nobodysValues()
{
    // These are merged over the old values, so each value that has to fall back must be listed,
    // the empty ones too: without PortNotice here, a notice would outlast the supervisor that gave
    // it.
    static const QVariantMap values = {{QStringLiteral("Status"), QStringLiteral("stopped")},
                                       {QStringLiteral("FailureMessage"), QString()},
                                       {QStringLiteral("KeyringWait"), QStringLiteral("none")},
                                       {QStringLiteral("RestartPending"), false},
                                       {QStringLiteral("KeepingAwake"), false},
                                       {QStringLiteral("PortNotice"), QString()}};
    return values;
}

} // namespace

RemoteStation::RemoteStation(const QDBusConnection& bus, AppSettings* settings, QObject* parent)
    : Station(parent), m_bus(bus), m_settings(settings)
{
    // Subscribed with no sender named and the sender checked on arrival: naming one would have
    // Qt ask the bus for its owner and wait for the answer.
    m_bus.connect(QString(), kBusPath, kBusService, QStringLiteral("NameOwnerChanged"),
                  {stationName()}, QString(), this, SLOT(ownerChanged(QDBusMessage)));
    m_bus.connect(QString(), stationPath(), kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QDBusMessage)));
    m_bus.connect(QString(), stationPath(), stationInterface(), QStringLiteral("AppTokenChanged"),
                  this, SLOT(tokenChanged(QDBusMessage)));
    // Asked after subscribing, so that an owner that changes between the two steps is still seen
    // through its signal.
    askOwner();
}

RemoteStation::~RemoteStation() = default;

void RemoteStation::askForThisOwner(const QDBusMessage& request,
                                    std::function<void(const QDBusMessage&)> answered)
{
    // The counter is kept as it was when the request left. If takeOwner() raises it from 3 to 4
    // before the answer arrives, the answer to request 3 is dropped.
    const quint64 generation = m_readGeneration;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                // The watcher is emitting this very signal, so it can only be deleted later. If
                // the station goes first, the watcher goes with it as its child.
                finished->deleteLater();
                if (generation == m_readGeneration)
                    answered(finished->reply());
            });
}

void RemoteStation::askOwner()
{
    // Without a connection no answer would ever come, and the station would read as starting for
    // good. An empty owner settles it as known and stopped.
    if (!m_bus.isConnected()) {
        takeOwner(QString());
        return;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService,
                                                          QStringLiteral("GetNameOwner"));
    request << stationName();
    // An owner that changes while the bus answers drops the answer: its signal said it already.
    ++m_readGeneration;
    askForThisOwner(request, [this](const QDBusMessage& answer) {
        const QDBusReply<QString> reply(answer);
        // The bus answers with an error when nobody owns the name, so an invalid reply counts as
        // no owner.
        takeOwner(reply.isValid() ? reply.value() : QString());
    });
}

void RemoteStation::ownerChanged(const QDBusMessage& message)
{
    // Only the bus itself tells who owns a name; a peer's signal of the same name says nothing.
    const QVariantList arguments = message.arguments();
    if (message.service() != kBusService || arguments.size() != 3 ||
        arguments.at(0).toString() != stationName())
        return;
    // The arguments are the name, its old owner and its new one; the new one is empty when the
    // name was given up.
    takeOwner(arguments.at(2).toString());
}

void RemoteStation::takeOwner(const QString& owner)
{
    // Until something is known even an empty owner must pass: m_owner starts out empty, and
    // returning here would leave knownChanged() unsent on a bus without a supervisor.
    if (m_known && owner == m_owner)
        return;
    const bool wasPresent = present();
    m_owner = owner;
    // Drops what is still on its way from the previous owner: its answers as well as a retry that
    // waits on the timer.
    ++m_readGeneration;
    if (m_owner.isEmpty()) {
        const bool hadToken = !m_appToken.isEmpty();
        m_appToken.clear();
        // Set before take() emits, so that a slot that asks for status() hears stopped and not
        // starting.
        const bool first = !std::exchange(m_known, true);
        take(nobodysValues(), false);
        if (hadToken)
            emit appTokenChanged();
        if (wasPresent)
            emit presenceChanged();
        if (first)
            emit knownChanged();
        return;
    }
    // When one supervisor follows another directly, presence does not change and nothing is
    // emitted here. The old values stay visible until the new owner's answer replaces them.
    if (!wasPresent)
        emit presenceChanged();
    m_readAttempts = 0;
    readAll();
    readToken();
}

void RemoteStation::readAll()
{
    // Addressed to the owner's unique name, not the station's, so the answer can only come from
    // the process this read is for.
    QDBusMessage request = QDBusMessage::createMethodCall(m_owner, stationPath(), kProperties,
                                                          QStringLiteral("GetAll"));
    request << stationInterface();
    askForThisOwner(request, [this](const QDBusMessage& answer) {
        const QDBusReply<QVariantMap> reply(answer);
        if (!reply.isValid()) {
            // An owner that takes the name before it exports its object answers a moment later:
            // asked again, a few times.
            if (m_readAttempts++ < kReadAttempts) {
                // A new owner within these 200 ms starts its own reading with a fresh count, so a
                // timer set for the old one must do nothing.
                QTimer::singleShot(kReadRetryMs, this, [this, generation = m_readGeneration] {
                    if (generation == m_readGeneration)
                        readAll();
                });
                return;
            }
            qWarning("Telvane Server: the station's values could not be read: %s",
                     qPrintable(reply.error().message()));
            return;
        }
        const bool first = !std::exchange(m_known, true);
        // The whole map is replaced, so a property that this owner does not give does not linger
        // from the one before.
        take(reply.value(), true);
        if (first)
            emit knownChanged();
    });
}

void RemoteStation::readToken()
{
    QDBusMessage request = QDBusMessage::createMethodCall(
        m_owner, stationPath(), stationInterface(), QStringLiteral("AppToken"));
    askForThisOwner(request, [this](const QDBusMessage& answer) {
        const QDBusReply<QString> reply(answer);
        // Refused or not there: the requests go without it, as the network's do.
        const QByteArray token = reply.isValid() ? reply.value().toLatin1() : QByteArray();
        // A token that reads the same as before emits nothing, as after a supervisor that restarts
        // with its old token.
        if (token == m_appToken)
            return;
        m_appToken = token;
        emit appTokenChanged();
    });
}

void RemoteStation::propertiesChanged(const QDBusMessage& message)
{
    // The signal was subscribed to without a sender, so it can come from any process on the bus:
    // only the current owner counts, and only the station's own interface. The arguments used are
    // the interface name and the map of changed values.
    if (m_owner.isEmpty() || message.service() != m_owner || message.arguments().size() < 2 ||
        message.arguments().at(0).toString() != stationInterface())
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(message.arguments().at(1));
    // Merged, since the signal names only what changed. It may arrive before the answer to GetAll,
    // in which case it already makes the station known.
    take(changed, false);
    if (!std::exchange(m_known, true))
        emit knownChanged();
}

void RemoteStation::tokenChanged(const QDBusMessage& message)
{
    // The signal serves as a prompt only: the token itself is fetched with a call to the owner.
    if (!m_owner.isEmpty() && message.service() == m_owner)
        readToken();
}

void RemoteStation::take(const QVariantMap& values, bool all)
{
    // The old map is kept for comparison, and signals go out only after the new one is complete. A
    // slot on statusChanged() that also reads keepingAwake() therefore sees values of the same
    // moment.
    const QVariantMap before = m_values;
    if (all)
        m_values = values;
    else
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            m_values.insert(it.key(), it.value());
    // True if one of the keys differs. A key missing from both maps compares equal, so a property
    // the owner never gives causes no signal.
    const auto changed = [&](std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            const QString name = QLatin1String(key);
            if (before.value(name) != m_values.value(name))
                return true;
        }
        return false;
    };
    // Four values share one signal, so it is sent once however many of them changed. A supervisor
    // that leaves while running and keeping awake gives one statusChanged() and one
    // keepingAwakeChanged().
    if (changed({"Status", "FailureMessage", "KeyringWait", "RestartPending"}))
        emit statusChanged();
    if (changed({"LanURL", "LocalURL", "Port"}))
        emit addressChanged();
    if (changed({"KeepingAwake"}))
        emit keepingAwakeChanged();
    if (changed({"HasBattery"}))
        emit powerSourceChanged();
    if (changed({"PortNotice"}))
        emit portNoticeChanged();
}

Station::Status RemoteStation::status() const
{
    // Until the bus has answered, the station is on its way, not known to be off.
    if (!m_known)
        return Status::starting();
    const QString status = m_values.value(QStringLiteral("Status")).toString();
    if (status == QLatin1String("starting"))
        return Status::starting();
    if (status == QLatin1String("running"))
        return Status::running();
    if (status == QLatin1String("failed"))
        return Status::failed(m_values.value(QStringLiteral("FailureMessage")).toString());
    // A missing status, or a word not listed above, reads as stopped.
    return Status::stopped();
}

Station::KeyringWait RemoteStation::keyringWait() const
{
    const QString wait = m_values.value(QStringLiteral("KeyringWait")).toString();
    if (wait == QLatin1String("waiting"))
        return KeyringWait::waiting;
    if (wait == QLatin1String("failed"))
        return KeyringWait::failed;
    return KeyringWait::none;
}

bool RemoteStation::restartPending() const
{
    return m_values.value(QStringLiteral("RestartPending")).toBool();
}

std::optional<QString> RemoteStation::portNotice() const
{
    const QString notice = m_values.value(QStringLiteral("PortNotice")).toString();
    // The property is a string and has no null, so an empty one stands for no notice.
    if (notice.isEmpty())
        return std::nullopt;
    return notice;
}

bool RemoteStation::keepingAwake() const
{
    return m_values.value(QStringLiteral("KeepingAwake")).toBool();
}

bool RemoteStation::hasBattery() const
{
    // Not among nobodysValues(), so the last answer stays when the supervisor leaves; false before
    // the first one.
    return m_values.value(QStringLiteral("HasBattery")).toBool();
}

QUrl RemoteStation::localURL() const
{
    return QUrl(m_values.value(QStringLiteral("LocalURL")).toString());
}

QString RemoteStation::lanURL() const
{
    return m_values.value(QStringLiteral("LanURL")).toString();
}

void RemoteStation::clearPortNotice()
{
    queue({QStringLiteral("ClearPortNotice")});
}

// Like the other controls, this changes no value here: the getters follow once the supervisor
// announces the result.
void RemoteStation::start()
{
    queue({QStringLiteral("Start")});
}

void RemoteStation::stop()
{
    queue({QStringLiteral("Stop")});
}

void RemoteStation::restart()
{
    queue({QStringLiteral("Restart")});
}

void RemoteStation::reload()
{
    // Without a settings model there are no saves to wait for, so the call is ready at once.
    if (!m_settings) {
        queue({QStringLiteral("Reload")});
        return;
    }
    // The secrets are saved off the main thread: the supervisor reads them again only once
    // they have reached the store. The answers come in the order they were asked for.
    queue({QStringLiteral("Reload"), false});
    // The call is queued before this request, so the callback finds it there whenever it runs.
    // Each callback frees the oldest waiting call: with two reloads pending, the first answer
    // frees the first reload and the second stays.
    m_settings->whenSecretsSaved(this, [this] {
        for (Call& call : m_calls) {
            if (!call.ready) {
                call.ready = true;
                break;
            }
        }
        flush();
    });
}

void RemoteStation::queue(Call call)
{
    m_calls.push_back(std::move(call));
    flush();
}

void RemoteStation::flush()
{
    // Stops at the first call that is not ready. With Reload waiting and Stop behind it nothing is
    // sent; once Reload is freed, both go out in that order.
    while (!m_calls.empty() && m_calls.front().ready) {
        send(m_calls.front().method);
        m_calls.pop_front();
    }
}

// Addressed to the station's name rather than m_owner, so the call reaches whoever owns the name
// when it arrives. An error is only logged; the call is not repeated.
void RemoteStation::send(const QString& method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(stationName(), stationPath(), stationInterface(), method);
    // Nobody supervises: nothing is to be started for the name by the bus.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [method](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError())
                    qWarning("Telvane Server: the station did not take %s: %s", qPrintable(method),
                             qPrintable(finished->error().message()));
            });
}

} // namespace telvane
