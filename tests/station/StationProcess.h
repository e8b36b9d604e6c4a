#pragma once

#include <QFile>
#include <QString>

// What the tests of a running station share: its name and object on the session bus, the built
// executable that runs it, and the node child it starts for the media server.
namespace telvane::test {

inline const QString kName = QStringLiteral("com.telvane.Server1");
inline const QString kPath = QStringLiteral("/com/telvane/Server");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

inline QString executable()
{
    return QStringLiteral(TELVANE_BUILD_BINDIR "/telvane-server");
}

// The node child of `pid` running the media server, or 0 when it has none.
inline qint64 serverChild(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& child : children.readAll().split(' ')) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child)));
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains("server.js"))
            return child.toLongLong();
    }
    return 0;
}

} // namespace telvane::test
