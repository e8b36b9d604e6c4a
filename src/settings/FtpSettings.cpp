/*
 * Converts one FTP library record into the media server's environment variables, and to and from
 * its stored JSON. encode writes the password as an empty text, so a record that has been through
 * encode and decode fails isSet until a password is put back. decode is all or nothing: it fills a
 * local record and returns it only once every member has passed its type check.
 */
#include "settings/FtpSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace telvane {

bool FtpSettings::isSet() const
{
    // The port is not looked at, so a record with port 0 still counts as set.
    return !host.isEmpty() && !user.isEmpty() && !password.isEmpty() && !indexPath.isEmpty() &&
           !publicURL.isEmpty();
}

QMap<QString, QString> FtpSettings::environment() const
{
    QMap<QString, QString> env;
    if (isSet()) {
        env.insert(QStringLiteral("FTP_HOST"), host);
        env.insert(QStringLiteral("FTP_PORT"), QString::number(port));
        env.insert(QStringLiteral("FTP_USER"), user);
        env.insert(QStringLiteral("FTP_PASS"), password);
        env.insert(QStringLiteral("FTP_REMOTE_PATH"), indexPath);
        env.insert(QStringLiteral("FTP_SECURE"),
                   secure ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // Stands outside the isSet block: a record with a public address but no password gives
    // REMOTE_MEDIA_BASE and none of the FTP_ variables.
    if (!publicURL.isEmpty()) {
        const QString base =
            publicURL.endsWith(QLatin1Char('/')) ? publicURL : publicURL + QLatin1Char('/');
        env.insert(QStringLiteral("REMOTE_MEDIA_BASE"), base);
    }
    return env;
}

QByteArray FtpSettings::encode() const
{
    // The password key must stay even though its text is empty, because decode rejects an object
    // without it.
    const QJsonObject object{
        {QStringLiteral("host"), host},           {QStringLiteral("port"), port},
        {QStringLiteral("user"), user},           {QStringLiteral("password"), QString()},
        {QStringLiteral("indexPath"), indexPath}, {QStringLiteral("publicURL"), publicURL},
        {QStringLiteral("secure"), secure},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FtpSettings> FtpSettings::decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const auto text = [&](const char* name, QString& into) {
        const QJsonValue value = object.value(QLatin1String(name));
        // A missing key yields an undefined value, which is no string either, so absence and a
        // wrong type fail alike. An empty text passes.
        if (!value.isString())
            return false;
        into = value.toString();
        return true;
    };

    FtpSettings record;
    if (!text("host", record.host) || !text("user", record.user) ||
        !text("password", record.password) || !text("indexPath", record.indexPath) ||
        !text("publicURL", record.publicURL))
        return std::nullopt;

    // JSON has one number type: the port must be a whole number that fits an int.
    const QJsonValue port = object.value(QLatin1String("port"));
    if (!port.isDouble())
        return std::nullopt;
    const double number = port.toDouble();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. 21.0 passes and 21.5 fails; 70000 passes too, as only the int range counts here.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max() ||
        number != std::trunc(number))
        return std::nullopt;
    record.port = static_cast<int>(number);

    const QJsonValue secure = object.value(QLatin1String("secure"));
    if (!secure.isBool())
        return std::nullopt;
    record.secure = secure.toBool();
    return record;
}

} // namespace telvane
