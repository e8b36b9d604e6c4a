#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <qcorotask.h>

class QNetworkAccessManager;
class QSettings;

namespace telvane {

// The client of the built-in AI proxy service: check a token, register for a new one. Stateless;
// every failure is a value.
namespace AIService {

enum class TokenState { valid, invalid, unavailable };

// Every request gives up after this long without an answer.
constexpr int requestTimeoutMs = 10000;

QUrl defaultURL();
// "tl_aiServiceURL" when it holds a URL, else the built-in address; read at every use.
QUrl baseURL(QSettings& defaults);
// The base address with "api/ai-proxy" appended: what the media server talks to.
QUrl proxyURL(QSettings& defaults);
// The address of one of the proxy's operations ("usage", "register") under `base`.
QUrl operationURL(const QUrl& base, const QString& operation);

QCoro::Task<TokenState> check(QNetworkAccessManager& network, QUrl base, QString token,
                              int timeoutMs = requestTimeoutMs);
// The new token, or none on any failure.
QCoro::Task<std::optional<QString>> registerInstallation(QNetworkAccessManager& network, QUrl base,
                                                         int timeoutMs = requestTimeoutMs);

} // namespace AIService

} // namespace telvane
