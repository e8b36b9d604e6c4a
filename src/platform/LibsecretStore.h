#pragma once

#include "platform/SecretStore.h"

namespace telvane {

// The Secret Service (GNOME Keyring, KeePassXC, KWallet) through libsecret. Items live in the
// default collection with the attributes service = "com.telvane.server" and account = the
// account name, and are found by those two alone, whichever client stored them.
//
// A keyring daemon that hangs would block a libsecret call for close to a minute. Each call
// runs on a worker thread and is given up after `timeoutMs`: the caller gets "no value" or a
// failed write, and one warning line names the account (never the secret).
class LibsecretStore : public SecretStore
{
public:
    explicit LibsecretStore(int timeoutMs = 2000);

    bool save(const QString& account, const QString& value) override;
    std::optional<QString> load(const QString& account) override;
    bool remove(const QString& account) override;

private:
    int m_timeoutMs;
};

} // namespace telvane
