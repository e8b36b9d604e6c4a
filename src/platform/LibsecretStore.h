#pragma once

#include "platform/SecretStore.h"

#include <atomic>
#include <memory>

namespace telvane {

struct SecretCall;

// The Secret Service (GNOME Keyring, KeePassXC, KWallet) through libsecret. Items live in the
// default collection with the attributes service = "com.telvane.server" and account = the
// account name, and are found by those two alone, whichever client stored them.
//
// A keyring daemon that hangs would block a libsecret call for close to a minute. Each call
// runs on a worker thread and is given up after `timeoutMs`: the caller gets "no value" or a
// failed write, and one warning line names the account (never the secret). Once a call has
// been given up, later calls wait only `unresponsiveTimeoutMs` until one is answered again, so
// that a start which loads every secret does not stall for the full bound per secret.
class LibsecretStore : public SecretStore
{
public:
    // Whether the first search, the one lookupAll waits for (started early by startSearch), may
    // ask a locked keyring to unlock, which shows the desktop's prompt. The searches that follow
    // it, through lookupAllLater, never do.
    enum class FirstSearch { mayUnlock, neverUnlocks };

    static constexpr int kTimeoutMs = 2000;
    static constexpr int kUnresponsiveTimeoutMs = 250;

    explicit LibsecretStore(int timeoutMs = kTimeoutMs,
                            int unresponsiveTimeoutMs = kUnresponsiveTimeoutMs,
                            FirstSearch firstSearch = FirstSearch::mayUnlock);

    bool save(const QString& account, const QString& value, QString* error = nullptr) override;
    Lookup lookup(const QString& account, QString* value) override;
    // One search for every item of the service. A session without any Secret Service (no bus,
    // no daemon and none the bus could start) answers that nothing is stored.
    bool lookupAll(const QStringList& accounts, QHash<QString, QString>* values) override;
    // Starts the search the next lookupAll makes now, on its worker thread, so that it runs
    // while the application object is being made; that lookupAll takes its answer, waiting at
    // most its bound for the rest. Once only: later lookups search again.
    void startSearch();
    // The same search on its worker thread, watched from `context`'s event loop and given up
    // after the same bound: the main thread never waits for it.
    void lookupAllLater(const QStringList& accounts, QObject* context, Answer done) override;
    bool remove(const QString& account, QString* error = nullptr) override;

private:
    int currentTimeoutMs() const;
    // The outcome of a call that changes the store, its reason in `error`.
    bool changed(const std::shared_ptr<SecretCall>& call, QString* error);
    // The pairs of an answered search that belong to `accounts`.
    static void takeSearch(const SecretCall& call, const QStringList& accounts,
                           QHash<QString, QString>* values);
    void noteAnswered(bool answered);

    int m_timeoutMs;
    int m_unresponsiveTimeoutMs;
    bool m_firstSearchUnlocks;
    std::atomic<bool> m_unresponsive = false;
    std::shared_ptr<SecretCall> m_search;
};

} // namespace telvane
