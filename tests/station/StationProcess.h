#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// What the tests of a running station share: its name and object on the session bus, the built
// executable that runs it and answers its command line, and the node child it starts for the
// media server.
namespace telvane::test {

inline const QString kName = QStringLiteral("com.telvane.Server1");
inline const QString kPath = QStringLiteral("/com/telvane/Server");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The preference file as a station with a video folder has it; its path.
inline QString storeStationPreferences(const QString& mediaRoot, int port)
{
    QSettings store(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
    store.setValue(QStringLiteral("tl_mediaRoot"), mediaRoot);
    store.setValue(QStringLiteral("tl_port"), port);
    store.sync();
    return store.fileName();
}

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
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child)));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("server.js"))
            return child.toLongLong();
    }
    return 0;
}

// `telvane-server --service` with its standard error made the journal's stream, as systemd makes
// it: JOURNAL_STREAM names it. What it writes there is added to `*error`, which starts with a
// line's end so that every record can be looked for with the newline before it.
inline std::unique_ptr<QProcess> startJournaledService(QByteArray* error)
{
    auto service = std::make_unique<QProcess>();
    QProcess* process = service.get();
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process, error] { *error += process->readAllStandardError(); });
    *error = "\n";
    process->start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) "
                                   "exec \"$0\" --service"),
                    executable()});
    return service;
}

// One property of the station as the bus gives it, or an invalid QVariant when none answers.
inline QVariant stationProperty(const QString& name)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kName, kPath, kProperties, QStringLiteral("Get"));
    call << kName << name;
    const QDBusReply<QVariant> reply = QDBusConnection::sessionBus().call(call);
    return reply.isValid() ? reply.value() : QVariant();
}

struct CommandResult
{
    int status = -1;
    QString out;
    QString error;
};

// The command line run to its end with `input` as its standard input, then closed.
inline CommandResult command(const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(executable(), arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace telvane::test
