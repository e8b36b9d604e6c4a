#pragma once

#include "supervision/Harness.h"

namespace telvane::test {

// Makes the harness supervise the bundled media server of the build instead of the fixture.
inline void useBundledServer(Harness& harness)
{
    ServerPlatform platform;
    platform.resourceDir = QStringLiteral(TELVANE_BUILD_RESOURCEDIR);
    platform.hostName = QStringLiteral("testbox");
    harness.manager->stopAndWait();
    harness.manager =
        std::make_unique<ServerManager>(*harness.settings, platform, Harness::fastTimings());
    // An own key: no built-in AI token is asked for before the start.
    harness.settings->setAnthropicKey(QStringLiteral("sk-test"));
}

} // namespace telvane::test
