#pragma once

#include "platform/SecretStore.h"

#include <atomic>

namespace telvane {

// The desktop keyring asked through a short-lived program, `telvane-keyring`, that makes each
// call with LibsecretStore and ends. For the service: libsecret brings GLib's object system,
// GIO and their threads into the process, and they would stay for the months a service runs
// while it asks for its secrets a few times. The items, their attributes, the bounds and the
// warnings are LibsecretStore's; a program that does not end within its bound is killed and
// counts as a keyring that did not answer. The secrets travel over pipes, never in arguments.
class KeyringProgramStore : public SecretStore
{
public:
    // What the program answers, also as its exit status.
    enum Status { answered = 0, unanswered = 1, usage = 2, missing = 3 };

    explicit KeyringProgramStore(QString program, int timeoutMs = 2000,
                                 int unresponsiveTimeoutMs = 250);

    bool save(const QString& account, const QString& value, QString* error = nullptr) override;
    Lookup lookup(const QString& account, QString* value) override;
    bool lookupAll(const QStringList& accounts, QHash<QString, QString>* values) override;
    void lookupAllLater(const QStringList& accounts, QObject* context, Answer done) override;
    bool remove(const QString& account, QString* error = nullptr) override;

    // The block of (account, text) fields a search's answer travels in, and back.
    static QByteArray encodeFields(const QHash<QString, QString>& values);
    static QHash<QString, QString> decodeFields(const QByteArray& block);

private:
    struct Outcome
    {
        // The program's status, `unanswered` when it could not be run or did not end in time.
        int status = unanswered;
        QByteArray output;
    };
    QStringList arguments(const QString& verb, const QStringList& accounts) const;
    Outcome run(const QString& verb, const QStringList& accounts, const QByteArray& input = {});
    // Whether a call that changes an item was done, with the reason in `error` when not.
    static bool succeeded(const Outcome& outcome, QString* error);
    int currentTimeoutMs() const;
    // The program's own bound, and the time it takes to start and reach the bus.
    int programBoundMs() const;

    QString m_program;
    int m_timeoutMs;
    int m_unresponsiveTimeoutMs;
    // Set from the secret writer's thread too.
    std::atomic<bool> m_unresponsive = false;
};

} // namespace telvane
