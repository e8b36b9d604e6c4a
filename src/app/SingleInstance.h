#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace telvane {

// One running application per user. The first launch listens on a local socket in the user's
// runtime folder; a later launch finds it there, asks it to reopen (unless it was started by the
// login item) and ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role { primary, secondary, failed };

    explicit SingleInstance(QString socketName = defaultSocketName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: $XDG_RUNTIME_DIR/telvane-server.socket, or a per-user name in the
    // temporary folder when there is no runtime folder.
    static QString defaultSocketName();

    // Becomes the primary instance, or finds the running one. A secondary launch with `reopen`
    // asks the primary to reopen before returning, handing over `activationToken` (its launch's,
    // see WindowActivation) when it has one. Bounded: it waits at most about 2 s.
    Role claim(bool reopen, const QString& activationToken = {});

    QString socketName() const { return m_socketName; }

signals:
    // A later launch asked this instance to reopen; `activationToken` may be empty.
    void reopenRequested(const QString& activationToken);

private:
    bool askRunningInstance(bool reopen, const QString& activationToken);
    void acceptConnections();

    QString m_socketName;
    QLocalServer m_server;
};

} // namespace telvane
