#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

namespace telvane {

// One line of the media server's web server test.
struct WebServerCheck
{
    QString id;
    QString label;
    QString status; // "ok", "warn", "fail"; anything else is neutral
    QString detail;

    friend bool operator==(const WebServerCheck&, const WebServerCheck&) = default;
};

// What the web server test reported, or one of the two reports of our own when it could not.
struct WebServerReport
{
    bool ok = false;
    QList<WebServerCheck> checks;

    // The server never answered.
    static WebServerReport serverDidNotStart();
    // The request failed or its answer was unusable.
    static WebServerReport testFailed();
    // The answer's body; a body that is not an object with an array of objects under "checks"
    // gives testFailed().
    static WebServerReport fromAnswer(const QByteArray& body);

    friend bool operator==(const WebServerReport&, const WebServerReport&) = default;

    Q_DECLARE_TR_FUNCTIONS(WebServerReport)
};

} // namespace telvane
