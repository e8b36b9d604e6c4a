/*
 * Sends each secret read, write and removal to one of two stores, the keyring program or the file,
 * according to a kind that choose() sets. The constructor makes the first choice, and the kind
 * then stays put until the next choose(), even if the file appears or the bus changes meanwhile.
 * Both stores exist throughout; the forwarding methods reach the chosen one through current().
 */
#include "station/StationSecrets.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace telvane {

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
// The bus answers these at once; the bound only keeps a wedged bus from holding the start.
constexpr int kBusTimeoutMs = 2000;

} // namespace

StationSecrets::StationSecrets(QDBusConnection bus, QString filePath, QString keyringProgram)
    : m_bus(std::move(bus)), m_file(std::move(filePath)), m_keyring(std::move(keyringProgram))
{
    // Needs the file's path and the bus connection, so it runs once the members are set.
    choose();
}

QString StationSecrets::installedKeyringProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/telvane-keyring");
}

// Asks the bus up to two blocking questions, each bounded by kBusTimeoutMs, so a silent bus can
// hold the caller for about 4 s. A missing connection, an error or a timeout counts as no keyring.
bool StationSecrets::keyringOnBus() const
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage owner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    owner << kSecretService;
    const QDBusReply<bool> owned = m_bus.call(owner, QDBus::Block, kBusTimeoutMs);
    if (owned.isValid() && owned.value())
        return true;
    // A service that is not running has no owner yet, but the bus may be able to start it on
    // demand.
    QDBusMessage activatable = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusReply<QStringList> names = m_bus.call(activatable, QDBus::Block, kBusTimeoutMs);
    return names.isValid() && names.value().contains(kSecretService);
}

void StationSecrets::choose()
{
    if (FileSecretStore::isThere(m_file.path()))
        m_kind = Kind::file;
    else
        m_kind = keyringOnBus() ? Kind::keyring : Kind::file;
}

QString StationSecrets::description() const
{
    if (m_kind == Kind::keyring)
        return QStringLiteral("the desktop keyring");
    return m_file.path();
}

std::optional<QString> StationSecrets::filePath() const
{
    return m_kind == Kind::keyring ? std::nullopt : m_file.filePath();
}

std::optional<QString> StationSecrets::problem() const
{
    if (m_kind == Kind::keyring)
        return std::nullopt;
    return m_file.problem();
}

// Reads the kind once per operation: a choose() on another thread affects the next operation, not
// one already forwarded.
SecretStore& StationSecrets::current()
{
    if (m_kind == Kind::keyring)
        return m_keyring;
    return m_file;
}

bool StationSecrets::save(const QString& account, const QString& value, QString* error)
{
    return current().save(account, value, error);
}

SecretStore::Lookup StationSecrets::lookup(const QString& account, QString* value)
{
    return current().lookup(account, value);
}

bool StationSecrets::lookupAll(const QStringList& accounts, QHash<QString, QString>* values)
{
    return current().lookupAll(accounts, values);
}

void StationSecrets::lookupAllLater(const QStringList& accounts, QObject* context, Answer done)
{
    current().lookupAllLater(accounts, context, std::move(done));
}

bool StationSecrets::remove(const QString& account, QString* error)
{
    return current().remove(account, error);
}

} // namespace telvane
