/*
 * Builds the URL that mounts a network share again, either from a mount's type and source or from
 * the folder name GVfs gives the share. Each way picks a scheme by the kind of share, takes the
 * text apart and passes the pieces to one builder, which refuses an empty host. An unknown kind,
 * or text that lacks a needed piece, gives none.
 */
#include "platform/RemountUrl.h"

#include <QHash>
#include <QStringList>

namespace telvane {

namespace {

struct HostPath
{
    QString user;
    QString host;
    QString path;
};

// "[user@]host:path" as nfs and sshfs write it; an IPv6 host comes in brackets.
std::optional<HostPath> splitHostPath(const QString& source)
{
    // Stops at the first colon outside brackets: in "[fe80::1]:/export" that is the one after "]",
    // at index 9.
    qsizetype separator = -1;
    bool inBrackets = false;
    for (qsizetype i = 0; i < source.size() && separator < 0; ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('['))
            inBrackets = true;
        else if (c == QLatin1Char(']'))
            inBrackets = false;
        else if (c == QLatin1Char(':') && !inBrackets)
            separator = i;
    }
    // Zero would mean nothing stands before the colon, and -1 that there is no colon.
    if (separator <= 0)
        return std::nullopt;
    HostPath parts;
    QString userHost = source.left(separator);
    // The last "@" divides, so a user name may itself contain one: "a@b@nas" gives user "a@b" and
    // host "nas".
    const qsizetype at = userHost.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        parts.user = userHost.left(at);
        userHost = userHost.mid(at + 1);
    }
    if (userHost.startsWith(QLatin1Char('[')) && userHost.endsWith(QLatin1Char(']')))
        userHost = userHost.mid(1, userHost.size() - 2);
    parts.host = userHost;
    parts.path = source.mid(separator + 1);
    return parts;
}

// The same share is written with and without a trailing slash ("nas:/export/" in fstab,
// "nas:/export" in mountinfo); both give one URL.
QString sharePath(QString path)
{
    // QUrl finds a URL with a host invalid when its path is relative, so the path needs a leading
    // slash; an empty path becomes "/".
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

std::optional<QUrl> makeUrl(const QString& scheme, const QString& user, const QString& host,
                            const QString& path, int port = -1)
{
    if (host.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(scheme);
    // Decoded mode takes a percent sign literally, here and in the path below: a share named
    // "100%" is encoded as "100%25" rather than read as a broken escape.
    if (!user.isEmpty())
        url.setUserName(user, QUrl::DecodedMode);
    url.setHost(host, QUrl::DecodedMode);
    if (port > 0)
        url.setPort(port);
    url.setPath(path, QUrl::DecodedMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> smbUrl(QString source)
{
    // Both spellings, "\\nas\media" and "//nas/media", go on as the second.
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!source.startsWith(QLatin1String("//")))
        return std::nullopt;
    // The search starts behind the two leading slashes. In "//nas/media" it finds index 5, so the
    // host is the 3 characters from index 2 and the path is "/media". "//nas" and "//nas/" name no
    // share and give none.
    const qsizetype slash = source.indexOf(QLatin1Char('/'), 2);
    if (slash < 0 || slash + 1 >= source.size())
        return std::nullopt;
    return makeUrl(QStringLiteral("smb"), {}, source.mid(2, slash - 2),
                   sharePath(source.mid(slash)));
}

int portOf(const QHash<QString, QString>& keys)
{
    bool ok = false;
    // A missing key reads as an empty string, which fails to convert and so gives -1, leaving the
    // port out of the URL.
    const int port = keys.value(QStringLiteral("port")).toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : -1;
}

} // namespace

std::optional<QUrl> remountUrlForMount(const QString& fsType, const QString& source)
{
    if (fsType == QLatin1String("cifs") || fsType == QLatin1String("smb3") ||
        fsType == QLatin1String("smbfs"))
        return smbUrl(source);
    const bool nfs = fsType == QLatin1String("nfs") || fsType == QLatin1String("nfs4");
    if (!nfs && fsType != QLatin1String("fuse.sshfs"))
        return std::nullopt;
    const std::optional<HostPath> parts = splitHostPath(source);
    if (!parts)
        return std::nullopt;
    if (nfs)
        return makeUrl(QStringLiteral("nfs"), {}, parts->host, sharePath(parts->path));
    return makeUrl(QStringLiteral("sftp"), parts->user, parts->host, sharePath(parts->path));
}

std::optional<QUrl> remountUrlForGvfsShare(const QString& folderName)
{
    const qsizetype colon = folderName.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    const QString kind = folderName.left(colon);
    QHash<QString, QString> keys;
    for (const QString& pair : folderName.mid(colon + 1).split(QLatin1Char(','))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        // Decoded only after the splitting, so an escaped comma or equals sign inside a value does
        // not cut it apart. Of a repeated key the last value stays.
        keys.insert(QUrl::fromPercentEncoding(pair.left(equals).toUtf8()),
                    QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8()));
    }
    const auto key = [&keys](const char* name) {
        return keys.value(QLatin1String(name));
    };
    const int port = portOf(keys);

    if (kind == QLatin1String("smb-share")) {
        if (key("share").isEmpty())
            return std::nullopt;
        // SMB URLs carry the domain in the user part, as "WORK;user"; a domain without a user is
        // left out.
        QString user = key("user");
        if (!user.isEmpty() && !key("domain").isEmpty())
            user = key("domain") + QLatin1Char(';') + user;
        return makeUrl(QStringLiteral("smb"), user, key("server"), QLatin1Char('/') + key("share"),
                       port);
    }
    if (kind == QLatin1String("sftp"))
        return makeUrl(QStringLiteral("sftp"), key("user"), key("host"), QStringLiteral("/"), port);
    if (kind == QLatin1String("dav") || kind == QLatin1String("davs")) {
        // TLS shows either in the kind or in a key: "dav:host=nas,ssl=true" gives a davs URL too.
        const bool secure = kind == QLatin1String("davs") || key("ssl") == QLatin1String("true");
        return makeUrl(secure ? QStringLiteral("davs") : QStringLiteral("dav"), key("user"),
                       key("host"), sharePath(key("prefix")), port);
    }
    if (kind == QLatin1String("afp-volume")) {
        if (key("volume").isEmpty())
            return std::nullopt;
        return makeUrl(QStringLiteral("afp"), key("user"), key("host"),
                       QLatin1Char('/') + key("volume"), port);
    }
    if (kind == QLatin1String("nfs"))
        return makeUrl(QStringLiteral("nfs"), {}, key("host"), sharePath(key("prefix")), port);
    return std::nullopt;
}

} // namespace telvane
