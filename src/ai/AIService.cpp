#include "ai/AIService.h"

#include "settings/Preferences.h"

#include <QSettings>

namespace telvane::AIService {

namespace {

QUrl withSegments(QUrl base, const QString& segments)
{
    QString path = base.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    base.setPath(path + segments);
    return base;
}
} // namespace

QUrl defaultURL()
{
    static const QUrl url(QString(Preferences::aiServiceURL.fallback));
    return url;
}

QUrl baseURL(QSettings& defaults)
{
    const QVariant value = defaults.value(Preferences::aiServiceURL.key);
    if (value.isValid()) {
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            return url;
    }
    return defaultURL();
}

QUrl proxyURL(QSettings& defaults)
{
    return withSegments(baseURL(defaults), QStringLiteral("api/ai-proxy"));
}

QUrl operationURL(const QUrl& base, const QString& operation)
{
    return withSegments(base, QStringLiteral("api/ai-proxy/") + operation);
}

} // namespace telvane::AIService
