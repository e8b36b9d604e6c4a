#pragma once

#include <QDBusConnection>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace telvane {

// The command line of a station reached over SSH: it talks to whichever process supervises the
// station over the session bus (the service, or the tray application), and reads the server
// log. Every verb prints one clear line (or the status block) and ends with a status a script
// can test; see `exitCodes`.
class StationCommand : public QObject
{
    Q_OBJECT

public:
    enum Exit {
        ok = 0,
        // The station did not do what was asked (a start that failed, a stop that hung).
        failed = 1,
        usage = 2,
        // `status`: the server is not running (stopped, starting or failed).
        notRunning = 3,
        // Nothing supervises the station: neither the service nor the application runs.
        noStation = 4,
    };
    // The verbs, for the executable's decision to run the command line.
    static bool isVerb(const QByteArray& argument);

    explicit StationCommand(QDBusConnection bus, QObject* parent = nullptr);
    ~StationCommand() override;

    // `arguments` without the program's name; the process's exit status.
    int run(const QStringList& arguments);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    int status();
    // The running server's counts of videos and channels, when it tells them.
    void printLibrary(uint port);
    int start();
    int stop();
    int restart();
    int setFolder(const QString& argument);
    int set(const QString& key, const QString& value);
    int setSecret(const QString& key);
    int moveSecrets(const QString& direction);
    int log(bool follow);
    // Reads every property; false when nothing owns the name or it does not answer.
    bool readAll(QVariantMap* values);
    // The station's property changes reach propertiesChanged() from now on.
    void followChanges();
    bool call(const QString& method);
    // Turns the event loop until the server's status satisfies `done` or `timeoutMs` passes.
    bool waitFor(const std::function<bool(const QString&)>& done, int timeoutMs);
    void readLogTail();
    int noStationMessage();

    QDBusConnection m_bus;
    QString m_lastStatus;
    QStringList m_seenStatuses;
    std::unique_ptr<QFile> m_log;
    quint64 m_logInode = 0;
    QFileSystemWatcher* m_watcher = nullptr;
    QString m_logPath;
};

} // namespace telvane
