// A start held back until the keyring gives the secrets.
#include "settings/AppSettings.h"
#include "settings/Preferences.h"
#include "supervision/ServerManager.h"

#include <QTimer>

namespace telvane {

void ServerManager::waitForKeyring()
{
    // A start while one already waits (or after the wait gave up: the user's Retry) asks the
    // keyring once more; the bound starts again only with a new wait.
    if (m_keyringWait != KeyringWait::waiting || m_keyringGeneration != m_continuationGeneration) {
        m_keyringGeneration = m_continuationGeneration;
        m_keyringTimer->start(m_timings.keyringWaitMs);
    }
    m_keyringWait = KeyringWait::waiting;
    setStatus(Status::starting());
    m_settings.readSecretsAgain();
    // No wait unlocks a refused secrets file: the failure and its reason come at once, not after
    // a minute of "Waiting for the keyring…". The reads go on, so a file made the user's alone is
    // still read, and the start goes ahead then.
    if (m_settings.secretsFile() && m_settings.secretStoreProblem()) {
        m_keyringTimer->stop();
        keyringGaveUp();
    }
}

void ServerManager::keyringAnswered()
{
    // Also after the wait gave up: the failure named the keyring, and the start it held back
    // goes ahead as soon as the secrets are there, unless the user stopped it.
    if (m_keyringWait == KeyringWait::none || m_keyringGeneration != m_continuationGeneration ||
        !m_settings.secretKnown(Preferences::viewerPassword.key))
        return;
    endKeyringWait();
    start(true);
}

void ServerManager::keyringGaveUp()
{
    if (m_keyringWait != KeyringWait::waiting || m_keyringGeneration != m_continuationGeneration)
        return;
    m_keyringWait = KeyringWait::failed;
    // The store that did not give it is named: a refused secrets file is no keyring to unlock.
    const std::optional<QString> file = m_settings.secretsFile();
    const std::optional<QString> problem = m_settings.secretStoreProblem();
    if (!file)
        setStatus(Status::failed(tr(
            "Couldn't read the viewer password from the keyring, so the server isn't started.")));
    else if (problem)
        setStatus(Status::failed(tr("Couldn't read the viewer password from the secrets file, so "
                                    "the server isn't started: %1.")
                                     .arg(*problem)));
    else
        setStatus(Status::failed(tr("Couldn't read the viewer password from the secrets file %1, "
                                    "so the server isn't started.")
                                     .arg(*file)));
}

void ServerManager::endKeyringWait()
{
    m_keyringTimer->stop();
    m_keyringWait = KeyringWait::none;
}

} // namespace telvane
