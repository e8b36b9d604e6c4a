/*
 * Weighs the setting, the server's status and the power source, passes the wish to the sleep
 * assertion, and then shows what is really held, which may differ from what was wanted.
 */
#include "platform/SleepAssertion.h"
#include "settings/AppSettings.h"
#include "supervision/KeepAwake.h"
#include "supervision/ServerManager.h"

namespace telvane {

void ServerManager::applyKeepAwake()
{
    const bool wanted = wantsSleepAssertion(
        m_settings.keepAwake(), m_status.kind() == Status::Kind::running, m_power->providingType());
    if (!m_platform.sleepAssertion) {
        setKeepingAwake(false);
        return;
    }
    m_platform.sleepAssertion->setWanted(wanted, tr("Telvane Server is serving channels"));
    // Taking may finish later; `heldChanged` then updates keepingAwake.
    setKeepingAwake(m_platform.sleepAssertion->isHeld());
}

} // namespace telvane
