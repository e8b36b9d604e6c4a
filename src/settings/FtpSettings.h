#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace telvane {

// The web server library: an index file on an FTP(S) server and the public address the videos
// are fetched from.
struct FtpSettings
{
    QString host;
    int port = 21;
    QString user;
    QString password;
    QString indexPath;
    QString publicURL;
    bool secure = false;

    bool isSet() const;
    // The media server's environment variables for this library.
    QMap<QString, QString> environment() const;

    // The stored JSON form: all seven members, the password always written empty.
    QByteArray encode() const;
    // Null unless `data` is a JSON object holding all seven members with their JSON types.
    static std::optional<FtpSettings> decode(const QByteArray& data);

    friend bool operator==(const FtpSettings&, const FtpSettings&) = default;
};

} // namespace telvane
