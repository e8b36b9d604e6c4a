#include "app/SingleInstance.h"

#include "platform/WindowActivation.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace telvane {

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kLockTimeoutMs = 2000;
// "reopen", or "reopen TOKEN" with the later launch's activation token, one line each.
const QByteArray kReopen = QByteArrayLiteral("reopen");
// Longer than any request: a peer that sends more without a line end is not one of ours.
constexpr qint64 kMaxLineLength = 2048;

// An exclusive lock on a file beside the socket, held while it lives. The kernel releases it
// with the process, so a crash leaves nothing stale; nothing is written to the file.
class ClaimLock
{
public:
    ClaimLock(const QString& path, int timeoutMs)
        : m_fd(::open(QFile::encodeName(path).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (m_fd < 0)
            return;
        // Only two launches at the same moment ever wait here, and only for each other's check.
        const QDeadlineTimer deadline(timeoutMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
               !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~ClaimLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;

private:
    int m_fd;
};

} // namespace

SingleInstance::SingleInstance(QString socketName, QObject* parent)
    : QObject(parent), m_socketName(std::move(socketName))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::defaultSocketName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("telvane-server.socket"));
    return QStringLiteral("telvane-server-%1").arg(getuid());
}

SingleInstance::Role SingleInstance::claim(bool reopen, const QString& activationToken)
{
    // Two launches at the same moment must not both find no one and both listen: the check and
    // the listen happen under a lock beside the socket.
    const ClaimLock lock(m_socketName.startsWith(QLatin1Char('/'))
                             ? m_socketName + QStringLiteral(".lock")
                             : QDir::temp().filePath(m_socketName + QStringLiteral(".lock")),
                         kLockTimeoutMs);

    if (askRunningInstance(reopen, activationToken))
        return Role::secondary;

    // Nobody answered: whatever is left at the socket's place belongs to a crashed instance.
    QLocalServer::removeServer(m_socketName);
    if (!m_server.listen(m_socketName)) {
        qWarning("Telvane Server: cannot listen on %s: %s", qPrintable(m_socketName),
                 qPrintable(m_server.errorString()));
        return Role::failed;
    }
    return Role::primary;
}

bool SingleInstance::askRunningInstance(bool reopen, const QString& activationToken)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    if (reopen) {
        QByteArray request = kReopen;
        if (WindowActivation::isPlausibleToken(activationToken))
            request += ' ' + activationToken.toUtf8();
        socket.write(request + '\n');
        socket.waitForBytesWritten(kConnectTimeoutMs);
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine(kMaxLineLength).trimmed();
                if (line == kReopen) {
                    emit reopenRequested(QString());
                } else if (line.startsWith(kReopen + ' ')) {
                    const QString token = QString::fromUtf8(line.mid(kReopen.size() + 1));
                    emit reopenRequested(WindowActivation::isPlausibleToken(token) ? token
                                                                                   : QString());
                }
            }
            if (!socket->canReadLine() && socket->bytesAvailable() > kMaxLineLength)
                socket->abort();
        });
    }
}

} // namespace telvane
