#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace telvane {

namespace {

// Output is taken in bounded slices so that a flood of it never holds the main thread long.
constexpr qint64 readSliceBytes = 256 * 1024;
constexpr qint64 readTurnBytes = 4 * 1024 * 1024;
constexpr qint64 maxLogBytes = 5'000'000;

} // namespace

void ServerManager::openLog()
{
    if (m_logFile)
        return;
    const QString path = m_settings.logFile();
    const QFileInfo info(path);
    if (info.exists() && info.size() > maxLogBytes)
        QFile::remove(path);
    QDir().mkpath(info.absolutePath());
    // Unbuffered: the server's bytes and the application's lines reach the file in the order
    // they were written, and nothing is lost when the application is killed.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    m_logFile = std::move(file);
}

void ServerManager::log(const QString& line)
{
    if (!m_logFile)
        return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    m_logFile->write(QStringLiteral("[%1] %2\n").arg(stamp, line).toUtf8());
}

void ServerManager::readOutput(QProcess* process)
{
    qint64 budget = readTurnBytes;
    while (budget > 0 && process->bytesAvailable() > 0) {
        const QByteArray chunk = process->read(std::min(process->bytesAvailable(), readSliceBytes));
        if (chunk.isEmpty())
            break;
        if (m_logFile)
            m_logFile->write(chunk);
        // A child that is no longer ours (its exit not yet handled) feeds only the log.
        if (m_process == process)
            m_outputTail.append(chunk);
        budget -= chunk.size();
    }
    if (process->bytesAvailable() > 0)
        QTimer::singleShot(0, process, [this, process] { readOutput(process); });
}

} // namespace telvane
