#pragma once

#include <QString>
#include <qcorotask.h>

namespace telvane {

class AppSettings;

namespace AIService {

// The program that makes the requests to the AI service, installed beside the web views' module.
// The service is reached over TLS, and loading the TLS library into the tray process would keep
// several megabytes resident there all day for two requests at start.
QString installedClient();

// Before a server start without an own API key: keep a built-in AI token the service still
// accepts, or register for a new one and store it in `settings`. The requests are made by the
// program `client` (see AIClientProgram.cpp); one that cannot run counts as a service that cannot
// be reached.
QCoro::Task<void> prepareBuiltInClaude(AppSettings& settings, QString client);

} // namespace AIService

} // namespace telvane
