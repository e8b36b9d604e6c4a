#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace telvane {

// The media server's address with `path` appended ("admin/upload", "studio"), and an optional
// query item.
inline QUrl serverPageUrl(const QUrl& base, const QString& path, const QString& queryName = {},
                          const QString& queryValue = {})
{
    QUrl url = base;
    QString basePath = url.path();
    if (!basePath.endsWith(QLatin1Char('/')))
        basePath += QLatin1Char('/');
    url.setPath(basePath + path);
    if (!queryName.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(queryName, queryValue);
        url.setQuery(query);
    }
    return url;
}

} // namespace telvane
