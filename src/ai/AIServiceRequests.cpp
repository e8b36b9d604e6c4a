// The requests to the AI service, apart from its addresses: only the AI client program makes
// them, and a program that needs the addresses alone then links no QtNetwork.
#include "ai/AIService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <qcoronetworkreply.h>

namespace telvane::AIService {

namespace {

// A timed-out reply finishes from inside its own timer's handler, and the awaiting coroutine
// resumes right there: deleting the reply at once would pull it from under Qt.
struct DeleteLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};
using Reply = std::unique_ptr<QNetworkReply, DeleteLater>;

QNetworkRequest request(const QUrl& base, const QString& operation, int timeoutMs)
{
    QNetworkRequest request(operationURL(base, operation));
    request.setTransferTimeout(timeoutMs);
    return request;
}

} // namespace

QCoro::Task<TokenState> check(QNetworkAccessManager& network, QUrl base, QString token,
                              int timeoutMs)
{
    QNetworkRequest usage = request(base, QStringLiteral("usage"), timeoutMs);
    usage.setRawHeader("x-api-key", token.toUtf8());
    const Reply reply(network.get(usage));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return TokenState::unavailable;
    switch (status.toInt()) {
    case 200:
        co_return TokenState::valid;
    case 401:
        co_return TokenState::invalid;
    default:
        co_return TokenState::unavailable;
    }
}

QCoro::Task<std::optional<QString>> registerInstallation(QNetworkAccessManager& network, QUrl base,
                                                         int timeoutMs)
{
    const QNetworkRequest registration = request(base, QStringLiteral("register"), timeoutMs);
    const Reply reply(network.post(registration, QByteArray()));
    co_await reply.get();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (!document.isObject())
        co_return std::nullopt;
    const QJsonValue token = document.object().value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        co_return std::nullopt;
    co_return token.toString();
}

} // namespace telvane::AIService
