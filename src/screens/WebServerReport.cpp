/*
 * Turns the body of a test answer into a report, or makes one of two fixed reports with a single
 * failing check, so that failures are shown as rows like any other result. A wrong structure
 * rejects the whole answer, while a missing or mistyped field only falls back to a default.
 */
#include "screens/WebServerReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace telvane {

WebServerReport WebServerReport::serverDidNotStart()
{
    return {false,
            {{QStringLiteral("server"), tr("Server"), QStringLiteral("fail"),
              tr("The server didn't start. See Show Log in Settings.")}}};
}

WebServerReport WebServerReport::testFailed()
{
    return {false,
            {{QStringLiteral("test"), tr("Test"), QStringLiteral("fail"),
              tr("The server couldn't run the test.")}}};
}

WebServerReport WebServerReport::fromAnswer(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return testFailed();
    const QJsonObject object = document.object();
    const QJsonValue checks = object.value(QStringLiteral("checks"));
    if (!checks.isArray())
        return testFailed();

    WebServerReport report;
    for (const QJsonValue& element : checks.toArray()) {
        if (!element.isObject())
            return testFailed();
        const QJsonObject check = element.toObject();
        const auto text = [&check](const QString& key, const QString& fallback) {
            const QJsonValue value = check.value(key);
            return value.isString() ? value.toString() : fallback;
        };
        // Without an id a check gets a random one, so rows stay distinct, but parsing the same
        // body twice then gives unequal reports. A missing status becomes "skip", which is
        // neutral.
        report.checks.append(
            {text(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)),
             text(QStringLiteral("label"), {}),
             text(QStringLiteral("status"), QStringLiteral("skip")),
             text(QStringLiteral("detail"), {})});
    }
    const QJsonValue ok = object.value(QStringLiteral("ok"));
    // Only a JSON true counts; 1 or "true" leaves the report not ok.
    report.ok = ok.isBool() && ok.toBool();
    return report;
}

} // namespace telvane
