#include "ai/AIService.h"
#include "settings/AppSettings.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>

namespace telvane {

QCoro::Task<void> AppSettings::prepareBuiltInClaude()
{
    QPointer<AppSettings> self(this);
    // The manager owns its replies, so it too outlives the handler the last one finishes from.
    auto* manager = new QNetworkAccessManager;
    const auto release = qScopeGuard([manager] { manager->deleteLater(); });
    QNetworkAccessManager& network = *manager;
    const QUrl base = AIService::baseURL(defaults());
    const QString token = aiToken();
    if (!token.isEmpty()) {
        const auto state = co_await AIService::check(network, base, token);
        if (!self)
            co_return;
        // A service that cannot be reached keeps the token: it may well still be good.
        if (state != AIService::TokenState::invalid)
            co_return;
    }
    const auto fresh = co_await AIService::registerInstallation(network, base);
    if (self && fresh)
        self->setAiToken(*fresh);
}

} // namespace telvane
