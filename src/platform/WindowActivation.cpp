#include "platform/WindowActivation.h"

#include "platform/DesktopSession.h"

#include <QtGlobal>

namespace telvane {

namespace {
// Where the toolkit looks for the token when it asks the compositor to activate a window.
constexpr const char* kTokenVariable = "XDG_ACTIVATION_TOKEN";
constexpr int kMaxTokenLength = 1024;
} // namespace

QString WindowActivation::takeLaunchToken()
{
    const QString token = qEnvironmentVariable(kTokenVariable);
    qunsetenv(kTokenVariable);
    return isPlausibleToken(token) ? token : QString();
}

void WindowActivation::withToken(const QString& token, const std::function<void()>& activate)
{
    const bool withToken = !token.isEmpty() && DesktopSession::isWayland();
    if (withToken)
        qputenv(kTokenVariable, token.toUtf8());
    // The toolkit makes the request at once, and takes the token out when the compositor has
    // activation at all; otherwise it is taken out here.
    activate();
    if (withToken)
        qunsetenv(kTokenVariable);
}

bool WindowActivation::isPlausibleToken(const QString& token)
{
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    for (const QChar c : token) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

} // namespace telvane
