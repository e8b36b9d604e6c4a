#pragma once

#include <qcorotask.h>

namespace telvane {

class AppSettings;

namespace AIService {

// Before a server start without an own API key: keep a built-in AI token the service still
// accepts, or register for a new one and store it in `settings`.
QCoro::Task<void> prepareBuiltInClaude(AppSettings& settings);

} // namespace AIService

} // namespace telvane
