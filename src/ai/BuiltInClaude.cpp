#include "ai/BuiltInClaude.h"

#include "ai/AIService.h"
#include "settings/AppSettings.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>

namespace telvane::AIService {

QCoro::Task<void> prepareBuiltInClaude(AppSettings& settings)
{
    QPointer<AppSettings> self(&settings);
    // The manager owns its replies, so it too outlives the handler the last one finishes from.
    auto* manager = new QNetworkAccessManager;
    const auto release = qScopeGuard([manager] { manager->deleteLater(); });
    QNetworkAccessManager& network = *manager;
    const QUrl base = baseURL(settings.defaults());
    const QString token = settings.aiToken();
    if (!token.isEmpty()) {
        const auto state = co_await check(network, base, token);
        if (!self)
            co_return;
        // A service that cannot be reached keeps the token: it may well still be good.
        if (state != TokenState::invalid)
            co_return;
    }
    const auto fresh = co_await registerInstallation(network, base);
    if (self && fresh)
        self->setAiToken(*fresh);
}

} // namespace telvane::AIService
