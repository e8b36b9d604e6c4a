// GLib names a struct member "signals", which Qt defines as a keyword: GLib comes first.
#include <libsecret/secret.h>

#include "platform/LibsecretStore.h"
#include "platform/SecretFields.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDebug>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace telvane {

namespace {

constexpr const char* kService = "com.telvane.server";

const SecretSchema* schema()
{
    // Matching ignores the schema name, so items stored by secret-tool and other clients with
    // the same two attributes are the same secrets.
    static const SecretSchema telvaneSchema = {
        "com.telvane.server",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &telvaneSchema;
}

} // namespace

// What one libsecret call left behind. Shared with its worker thread, which may outlive the
// caller's wait when the service hangs.
struct SecretCall
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    QByteArray value;
    QString error;
    GCancellable* cancellable = g_cancellable_new();

    ~SecretCall() { g_object_unref(cancellable); }
};

namespace {

using Call = SecretCall;

using Work = std::function<bool(GCancellable*, GError**, QByteArray*)>;

// Runs `work` on a worker thread of its own.
std::shared_ptr<Call> start(Work work)
{
    auto call = std::make_shared<Call>();
    std::thread([call, work = std::move(work)] {
        GError* error = nullptr;
        QByteArray value;
        const bool ok = work(call->cancellable, &error, &value);
        // libsecret keeps talking to the daemon it first found, by its unique name on the bus:
        // once that one has died, every later call would fail. After a failure the next call
        // finds the service again.
        if (error)
            secret_service_disconnect();
        const std::lock_guard lock(call->mutex);
        call->ok = ok && !error;
        call->value = std::move(value);
        if (error) {
            call->error = QString::fromUtf8(error->message);
            g_error_free(error);
        }
        call->done = true;
        call->finished.notify_all();
    }).detach();
    return call;
}

void warnGivenUp(int timeoutMs, const char* what, const QString& account)
{
    qWarning().noquote() << QStringLiteral("Secret store did not answer within %1 ms: %2 of %3 "
                                           "given up")
                                .arg(timeoutMs)
                                .arg(QLatin1String(what), account);
}

void warnFailed(const char* what, const QString& account, const QString& error)
{
    qWarning().noquote() << QStringLiteral("Secret store %1 of %2 failed: %3")
                                .arg(QLatin1String(what), account, error);
}

// Waits at most `timeoutMs` for `call`. On timeout the call is cancelled; its thread ends by
// itself once libsecret gives up.
std::shared_ptr<Call> waitFor(std::shared_ptr<Call> call, int timeoutMs, const char* what,
                              const QString& account)
{
    std::unique_lock lock(call->mutex);
    if (!call->finished.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return call->done; })) {
        lock.unlock();
        g_cancellable_cancel(call->cancellable);
        warnGivenUp(timeoutMs, what, account);
        return nullptr;
    }
    if (!call->error.isEmpty())
        warnFailed(what, account, call->error);
    return call;
}

std::shared_ptr<Call> runBounded(Work work, int timeoutMs, const char* what, const QString& account)
{
    return waitFor(start(std::move(work)), timeoutMs, what, account);
}

// Whether an item found for an account is the one this store writes: the two attributes and
// the schema's name, nothing else.
bool isOwnItem(GHashTable* attributes)
{
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, attributes);
    while (g_hash_table_iter_next(&iter, &key, &value)) {
        const auto* name = static_cast<const gchar*>(key);
        if (g_str_equal(name, "xdg:schema")) {
            if (!g_str_equal(static_cast<const gchar*>(value), schema()->name))
                return false;
        } else if (!g_str_equal(name, "service") && !g_str_equal(name, "account")) {
            return false;
        }
    }
    return true;
}

// Another client may have stored the account's secret with attributes of its own, which the
// store's replace does not match: such an item would stay beside the new one, and a lookup could
// find either. Once the new value is stored, those go. A failure here loses nothing.
void removeOtherItems(const gchar* account, GCancellable* cancellable)
{
    GList* found = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, cancellable, nullptr,
                                               "service", kService, "account", account, nullptr);
    for (GList* item = found; item; item = item->next) {
        if (!SECRET_IS_ITEM(item->data))
            continue;
        auto* secretItem = SECRET_ITEM(item->data);
        GHashTable* attributes = secret_item_get_attributes(secretItem);
        if (!isOwnItem(attributes))
            secret_item_delete_sync(secretItem, cancellable, nullptr);
        g_hash_table_unref(attributes);
    }
    g_list_free_full(found, g_object_unref);
}

// One search of the service's items with their secrets, instead of a round trip per account.
// `unlock`: a locked keyring is asked to unlock, which may show the desktop's prompt. An item
// whose secret cannot be had (a keyring left locked) fails the search: the accounts are not
// known to be empty.
bool searchEveryItem(bool unlock, GCancellable* cancellable, GError** error, QByteArray* into)
{
    const int flags =
        SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS | (unlock ? SECRET_SEARCH_UNLOCK : 0);
    GList* found = secret_password_search_sync(schema(), static_cast<SecretSearchFlags>(flags),
                                               cancellable, error, "service", kService, nullptr);
    bool complete = true;
    for (GList* item = found; item; item = item->next) {
        auto* retrievable = static_cast<SecretRetrievable*>(item->data);
        GHashTable* attributes = secret_retrievable_get_attributes(retrievable);
        const auto* account = static_cast<const gchar*>(g_hash_table_lookup(attributes, "account"));
        SecretValue* data =
            account ? secret_retrievable_retrieve_secret_sync(retrievable, cancellable, nullptr)
                    : nullptr;
        if (data) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(data, &length);
            SecretFields::append(into, account, qsizetype(strlen(account)));
            SecretFields::append(into, bytes, static_cast<qsizetype>(length));
            secret_value_unref(data);
        } else {
            // A locked keyring hides even the attributes: which account is unknown.
            complete = false;
        }
        g_hash_table_unref(attributes);
    }
    g_list_free_full(found, g_object_unref);
    if (!complete && error && !*error)
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                            QCoreApplication::translate("LibsecretStore", "the keyring is locked")
                                .toUtf8()
                                .constData());
    return complete;
}

Work searchWork(bool unlock)
{
    return [unlock](GCancellable* cancellable, GError** error, QByteArray* into) {
        return searchEveryItem(unlock, cancellable, error, into);
    };
}

// Whether this session has no Secret Service at all: no session bus, or no daemon on it and none
// that the bus could start. Such a store holds nothing, which is not the same as one that does
// not answer now. Asked of the bus daemon, only after a call failed.
bool serviceAbsent()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    const QDBusConnectionInterface* daemon = bus.interface();
    if (daemon->isServiceRegistered(name).value())
        return false;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && !activatable.value().contains(name);
}

} // namespace

LibsecretStore::LibsecretStore(int timeoutMs, int unresponsiveTimeoutMs, FirstSearch firstSearch)
    : m_timeoutMs(timeoutMs), m_unresponsiveTimeoutMs(unresponsiveTimeoutMs),
      m_firstSearchUnlocks(firstSearch == FirstSearch::mayUnlock)
{}

int LibsecretStore::currentTimeoutMs() const
{
    return m_unresponsive ? m_unresponsiveTimeoutMs : m_timeoutMs;
}

void LibsecretStore::noteAnswered(bool answered)
{
    m_unresponsive = !answered;
}

bool LibsecretStore::changed(const std::shared_ptr<SecretCall>& call, QString* error)
{
    noteAnswered(call != nullptr);
    if (call && call->ok)
        return true;
    if (error)
        *error = call ? call->error
                      : QCoreApplication::translate("LibsecretStore", "the keyring did not answer");
    return false;
}

bool LibsecretStore::save(const QString& account, const QString& value, QString* error)
{
    const QByteArray name = account.toUtf8();
    const QByteArray label = QStringLiteral("Telvane Server: %1").arg(account).toUtf8();
    const QByteArray secret = value.toUtf8();
    const Work work = [name, label, secret](GCancellable* cancellable, GError** error,
                                            QByteArray*) {
        // One call: the store replaces the item that has exactly these attributes, so there is
        // no moment at which the account has no item.
        SecretValue* data = secret_value_new(secret.constData(), secret.size(), "text/plain");
        const gboolean stored = secret_password_store_binary_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.constData(), data, cancellable, error,
            "service", kService, "account", name.constData(), nullptr);
        secret_value_unref(data);
        if (!stored)
            return false;
        removeOtherItems(name.constData(), cancellable);
        return true;
    };
    return changed(runBounded(work, currentTimeoutMs(), "save", account), error);
}

SecretStore::Lookup LibsecretStore::lookup(const QString& account, QString* value)
{
    const QByteArray name = account.toUtf8();
    const Work work = [name](GCancellable* cancellable, GError** error, QByteArray* into) {
        SecretValue* data =
            secret_password_lookup_binary_sync(schema(), cancellable, error, "service", kService,
                                               "account", name.constData(), nullptr);
        // No data and no error: the account has no item.
        if (!data)
            return true;
        gsize length = 0;
        const gchar* bytes = secret_value_get(data, &length);
        *into = QByteArray(bytes, static_cast<qsizetype>(length));
        secret_value_unref(data);
        return true;
    };
    const std::shared_ptr<Call> call = runBounded(work, currentTimeoutMs(), "load", account);
    noteAnswered(call != nullptr);
    if (!call || !call->ok)
        return Lookup::unanswered;
    if (call->value.isEmpty())
        return Lookup::missing;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(call->value);
    if (decoder.hasError())
        return Lookup::missing;
    *value = text;
    return Lookup::found;
}

void LibsecretStore::startSearch()
{
    if (!m_search)
        m_search = start(searchWork(m_firstSearchUnlocks));
}

bool LibsecretStore::lookupAll(const QStringList& accounts, QHash<QString, QString>* values)
{
    // An early search is taken once: later loads ask the store again.
    std::shared_ptr<Call> search = std::exchange(m_search, nullptr);
    if (!search)
        search = start(searchWork(m_firstSearchUnlocks));
    const std::shared_ptr<Call> call =
        waitFor(std::move(search), currentTimeoutMs(), "load", QStringLiteral("every account"));
    noteAnswered(call != nullptr);
    if (call && !call->ok && serviceAbsent())
        return true;
    if (!call || !call->ok)
        return false;
    takeSearch(*call, accounts, values);
    return true;
}

void LibsecretStore::takeSearch(const SecretCall& call, const QStringList& accounts,
                                QHash<QString, QString>* values)
{
    qsizetype offset = 0;
    for (;;) {
        const std::optional<QByteArray> name = SecretFields::take(call.value, &offset);
        const std::optional<QByteArray> bytes =
            name ? SecretFields::take(call.value, &offset) : std::nullopt;
        if (!bytes)
            break;
        const QString account = QString::fromUtf8(*name);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(*bytes);
        // The first item of an account counts, as a lookup's would; an empty text, or one that is
        // not UTF-8, is no item.
        if (decoder.hasError() || bytes->isEmpty() || !accounts.contains(account) ||
            values->contains(account))
            continue;
        values->insert(account, text);
    }
}

void LibsecretStore::lookupAllLater(const QStringList& accounts, QObject* context, Answer done)
{
    // Asked again while the application runs: no unlock prompt comes up by itself, again and
    // again, while the keyring stays locked. A keyring the user unlocks is read at the next try.
    const std::shared_ptr<Call> call = start(searchWork(false));
    const int timeoutMs = currentTimeoutMs();
    // The worker cannot post to the event loop safely once `context` may be gone: the loop looks
    // at the call instead, a few times a second, which is short beside a keyring's answer.
    auto* poll = new QTimer(context);
    poll->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, context,
                     [this, call, poll, clock, timeoutMs, accounts, done = std::move(done)] {
                         std::unique_lock lock(call->mutex);
                         const bool finished = call->done;
                         lock.unlock();
                         if (!finished && clock->elapsed() < timeoutMs)
                             return;
                         poll->stop();
                         poll->deleteLater();
                         if (!finished) {
                             g_cancellable_cancel(call->cancellable);
                             warnGivenUp(timeoutMs, "load", QStringLiteral("every account"));
                             noteAnswered(false);
                             done(std::nullopt);
                             return;
                         }
                         noteAnswered(true);
                         if (!call->ok) {
                             warnFailed("load", QStringLiteral("every account"), call->error);
                             if (serviceAbsent())
                                 done(QHash<QString, QString>());
                             else
                                 done(std::nullopt);
                             return;
                         }
                         QHash<QString, QString> values;
                         takeSearch(*call, accounts, &values);
                         done(values);
                     });
    poll->start();
}

bool LibsecretStore::remove(const QString& account, QString* error)
{
    const QByteArray name = account.toUtf8();
    const Work work = [name](GCancellable* cancellable, GError** error, QByteArray*) {
        // False without an error only means there was nothing to remove.
        secret_password_clear_sync(schema(), cancellable, error, "service", kService, "account",
                                   name.constData(), nullptr);
        return true;
    };
    return changed(runBounded(work, currentTimeoutMs(), "remove", account), error);
}

} // namespace telvane
