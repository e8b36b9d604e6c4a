#include "station/JournalLog.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <sys/stat.h>

namespace telvane {

namespace {

bool g_prefixed = false;

void handleQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    JournalLog::Priority priority = JournalLog::Priority::info;
    switch (type) {
    case QtDebugMsg:
        priority = JournalLog::Priority::debug;
        break;
    case QtInfoMsg:
        priority = JournalLog::Priority::info;
        break;
    case QtWarningMsg:
        priority = JournalLog::Priority::warning;
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        priority = JournalLog::Priority::error;
        break;
    }
    JournalLog::write(priority, message);
}

} // namespace

bool JournalLog::isJournalStream(const QByteArray& variable, quint64 device, quint64 inode)
{
    // systemd sets "DEVICE:INODE" of the stream it connected; a child that inherited the
    // variable but not the stream must not take its own standard error for the journal.
    const QList<QByteArray> parts = variable.split(':');
    if (parts.size() != 2)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 expectedDevice = parts[0].toULongLong(&deviceOk);
    const quint64 expectedInode = parts[1].toULongLong(&inodeOk);
    return deviceOk && inodeOk && expectedDevice == device && expectedInode == inode;
}

void JournalLog::install()
{
    struct stat info = {};
    if (::fstat(fileno(stderr), &info) == 0)
        g_prefixed =
            isJournalStream(qgetenv("JOURNAL_STREAM"), quint64(info.st_dev), quint64(info.st_ino));
    qInstallMessageHandler(handleQtMessage);
}

void JournalLog::write(Priority priority, const QString& text)
{
    // One write per line, so that lines from the worker threads never interleave.
    QByteArray out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (g_prefixed)
            out += '<' + QByteArray::number(int(priority)) + '>';
        out += line.toUtf8() + '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

} // namespace telvane
