#include "settings/UnreadableStore.h"

#include "platform/Directories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace telvane {

namespace {

// The run's own store when the file could not be moved: it lives as long as the process.
void useRunOnlyStore()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder)
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                 QStringLiteral("/telvane-settings-XXXXXX"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder->path());
}

} // namespace

QString UnreadableStore::storePath()
{
    return Directories::configHome() + QStringLiteral("/Telvane/Telvane Server.conf");
}

std::optional<UnreadableStore> UnreadableStore::setAside(const QString& path)
{
    // QFileInfo follows a link, as the store's reading would: a link to a good file is read.
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    UnreadableStore found;
    found.path = path;
    if (!info.isFile())
        found.reason = QString::fromUtf8(QT_TR_NOOP("it is not a regular file"));
    else if (info.size() > maxBytes)
        found.reason = QString::fromUtf8(QT_TR_NOOP("it is larger than 1 MiB"));
    else
        return std::nullopt;

    // rename(2) moves a FIFO, a folder or a link without opening anything; QFile::rename would
    // fall back to copying, which opens the file.
    const QString keptAs =
        path + QStringLiteral(".unreadable-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFileInfo::exists(keptAs) && std::rename(QFile::encodeName(path).constData(),
                                                  QFile::encodeName(keptAs).constData()) == 0)
        found.keptAs = keptAs;
    else
        useRunOnlyStore();
    return found;
}

QString UnreadableStore::summary() const
{
    return tr("Telvane Server started with its default settings");
}

QString UnreadableStore::body() const
{
    const QString why = tr(reason.toUtf8().constData());
    if (keptAs.isEmpty())
        return tr("Its settings file couldn't be read: %1. Settings you change now last until "
                  "Telvane Server quits.")
            .arg(why);
    return tr("Its settings file couldn't be read: %1. It was kept as “%2”.")
        .arg(why, QFileInfo(keptAs).fileName());
}

QString UnreadableStore::logLine() const
{
    return QStringLiteral("Settings file %1 not read (%2): started with the default settings%3")
        .arg(path, reason,
             keptAs.isEmpty() ? QStringLiteral("; changes last until quit")
                              : QStringLiteral("; the file was kept as %1").arg(keptAs));
}

} // namespace telvane
