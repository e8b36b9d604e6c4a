#include "platform/OutputPipe.h"

#include <QProcess>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace telvane {

OutputPipe::OutputPipe(Sink sink, QObject* parent) : OutputPipe(std::move(sink), Tuning{}, parent)
{}

OutputPipe::OutputPipe(Sink sink, const Tuning& tuning, QObject* parent)
    : QObject(parent), m_sink(std::move(sink)), m_tuning(tuning)
{
    m_gather.setSingleShot(true);
    connect(&m_gather, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

OutputPipe::~OutputPipe()
{
    close();
    if (m_write >= 0)
        ::close(m_write);
}

bool OutputPipe::open()
{
    int fds[2];
    // Close-on-exec on both ends: only the child's standard output and error, made by dup2 in
    // the child, survive its exec, so no other child ever holds the pipe open.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_read = fds[0];
    m_write = fds[1];
    // The child writes blocking, as it would to a terminal.
    ::fcntl(m_write, F_SETFL, ::fcntl(m_write, F_GETFL) & ~O_NONBLOCK);
    // A roomier pipe lets a burst wait for the next read instead of stalling the child. Best
    // effort: the system may cap the size.
    ::fcntl(m_read, F_SETPIPE_SZ, 1 << 20);
    m_buffer.resize(m_tuning.readBytes);
    m_notifier = new QSocketNotifier(m_read, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &OutputPipe::readSome);
    return true;
}

void OutputPipe::attach(QProcess& process)
{
    const int write = m_write;
    const std::function<void()> previous = process.childProcessModifier();
    // Output goes to our pipe rather than through QProcess's own channels.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setChildProcessModifier([write, previous] {
        // Between fork and exec: only async-signal-safe calls.
        if (::dup2(write, STDOUT_FILENO) < 0 || ::dup2(write, STDERR_FILENO) < 0)
            ::_exit(127);
        if (previous)
            previous();
    });
}

void OutputPipe::closeWriteEnd()
{
    if (m_write >= 0)
        ::close(m_write);
    m_write = -1;
}

void OutputPipe::drain()
{
    if (m_read < 0)
        return;
    // What the child wrote before it ended is in the pipe, at most its size; a grandchild that
    // keeps writing is cut off after a bounded amount.
    bool ended = false;
    for (qsizetype left = 2 * m_tuning.turnBytes; left > 0 && !ended;) {
        const qsizetype n = readOnce(left, &ended);
        if (n <= 0)
            break;
        left -= n;
    }
    close();
}

void OutputPipe::readSome()
{
    bool ended = false;
    qsizetype taken = 0;
    while (taken < m_tuning.turnBytes && !ended) {
        const qsizetype limit = std::min(m_tuning.turnBytes - taken, m_buffer.size());
        const qsizetype n = readOnce(limit, &ended);
        taken += n;
        // A short read emptied the pipe. Reading on would chase a child that writes in small
        // pieces, a few lines per read.
        if (n < limit)
            break;
    }
    if (ended) {
        close();
        return;
    }
    // Little was waiting: the child writes in small pieces. Let them gather for a moment.
    if (taken < m_tuning.gatherBelowBytes && m_notifier) {
        m_notifier->setEnabled(false);
        m_gather.start(m_tuning.gatherMs);
    }
}

qsizetype OutputPipe::readOnce(qsizetype limit, bool* ended)
{
    for (;;) {
        const ssize_t n = ::read(m_read, m_buffer.data(), std::min(limit, m_buffer.size()));
        if (n > 0) {
            m_sink(QByteArrayView(m_buffer.constData(), n));
            return n;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of output, or an error that no read will mend.
        if (n == 0 || errno != EAGAIN)
            *ended = true;
        return 0;
    }
}

void OutputPipe::close()
{
    m_gather.stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_read >= 0)
        ::close(m_read);
    m_read = -1;
}

} // namespace telvane
