#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace telvane {

namespace {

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
    emit logged(line);
    if (!m_logFile)
        return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    m_logFile->write(QStringLiteral("[%1] %2\n").arg(stamp, line).toUtf8());
}

void ServerManager::takeOutput(QProcess* process, QByteArrayView chunk)
{
    if (m_logFile)
        m_logFile->write(chunk.data(), chunk.size());
    // A child that is no longer ours (its exit not yet handled) feeds only the log.
    if (m_process == process)
        m_outputTail.append(chunk);
}

} // namespace telvane
