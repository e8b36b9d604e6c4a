/*
 * Exchanges messages with the tray process, one JSON object per line, over two file descriptors.
 * Incoming bytes gather in a buffer until a line is complete, and each line becomes a signal;
 * outgoing messages are written at once. The end of the input is announced last, after the
 * complete lines before it have been handled.
 */
#include "app/WindowsChannel.h"

#include <QJsonDocument>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace telvane {

namespace {

// Moves the message stream to a descriptor of 3 or above and points standard output at standard
// error, so that anything printed by a library cannot land between messages. Close-on-exec keeps
// programs started from here from holding the pipe open.
int keepStandardOutputForMessages()
{
    const int channel = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return channel;
}

} // namespace

// A negative output means standard output. The input is made non-blocking because readInput reads
// until nothing is left, and would otherwise hang there.
WindowsChannel::WindowsChannel(int input, int output, QObject* parent)
    : QObject(parent), m_input(input),
      m_output(output >= 0 ? output : keepStandardOutputForMessages()),
      m_notifier(input, QSocketNotifier::Read)
{
    ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);
    connect(&m_notifier, &QSocketNotifier::activated, this, &WindowsChannel::readInput);
}

WindowsChannel::~WindowsChannel() = default;

void WindowsChannel::readInput()
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_input, buffer, sizeof buffer);
        if (count > 0) {
            m_pending.append(buffer, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Zero is the end of the input; EAGAIN only means that it is drained for now. Other errors
        // count as the end too.
        const bool ended = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        qsizetype end;
        // A read may stop mid-line: after {"tray":true}, a newline and {"sett, the first line is
        // handled and the rest waits for more bytes.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            handle(line);
        }
        if (ended) {
            // A descriptor at its end stays readable, so the notifier would otherwise fire without
            // pause.
            m_notifier.setEnabled(false);
            emit closed();
        }
        return;
    }
}

void WindowsChannel::handle(const QByteArray& line)
{
    // Lines that are not a JSON object are skipped, as are objects that match none of the forms
    // below.
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return;
    const QJsonObject message = document.object();
    if (message.contains(QStringLiteral("tray"))) {
        emit trayPresenceChanged(message.value(QStringLiteral("tray")).toBool());
    } else if (message.value(QStringLiteral("settings")).toString() == QLatin1String("changed")) {
        emit settingsChanged();
    } else if (const std::optional<WindowRequest> request = WindowRequest::fromJson(message)) {
        // Stored before the signal, so that a slot asking for the last request gets this one. A
        // missing id gives 0.
        m_lastRequest = qint64(message.value(QStringLiteral("id")).toDouble());
        emit requested(*request);
    }
}

void WindowsChannel::send(const QJsonObject& message)
{
    // Compact JSON holds no raw line break, since one inside a string is escaped; the newline
    // added here can only be the end of the message.
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    // A few bytes into a pipe the tray process reads at once. Once it is gone the write fails
    // (this process ignores SIGPIPE) and the message with it: the end of the input follows.
    qsizetype written = 0;
    // A write may take only part of the line, say 10 of 14 bytes; the next one carries on from
    // byte 10.
    while (written < line.size()) {
        const ssize_t count = ::write(m_output, line.constData() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        written += count;
    }
}

void WindowsChannel::sendMainWindow(const QString& state)
{
    send({{QStringLiteral("main"), state}});
}

void WindowsChannel::sendIdle(qint64 lastRequest)
{
    send({{QStringLiteral("idle"), lastRequest}});
}

void WindowsChannel::sendQuit()
{
    send({{QStringLiteral("quit"), true}});
}

void WindowsChannel::sendSettingsChanged()
{
    send({{QStringLiteral("settings"), QStringLiteral("changed")}});
}

void WindowsChannel::sendStart()
{
    send({{QStringLiteral("start"), true}});
}

} // namespace telvane
