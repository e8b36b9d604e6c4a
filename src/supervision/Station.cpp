/*
 * Builds requests to the server, adding the token header only when a token exists.
 */
#include "supervision/Station.h"

namespace telvane {

QNetworkRequest Station::serverRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    if (const QByteArray token = appToken(); !token.isEmpty())
        request.setRawHeader(kAppTokenHeader, token);
    return request;
}

} // namespace telvane
