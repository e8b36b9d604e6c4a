#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

namespace telvane::test {

// Builds a folder tree under `root` from lines such as "Films/a.mp4" (a file, its folders made
// as needed), "Empty/" (a folder) and "Films/loop -> .." (a symbolic link).
inline bool buildTree(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const qsizetype arrow = entry.indexOf(QLatin1String(" -> "));
        const QString relative = arrow >= 0 ? entry.left(arrow) : entry;
        const QString path = root + QLatin1Char('/') + relative;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        if (arrow >= 0) {
            if (!QFile::link(entry.mid(arrow + 4), path))
                return false;
        } else if (relative.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
        } else {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

// `count` empty files "{prefix}{n}{suffix}" in an existing folder; fast enough for trees of
// hundreds of thousands of entries.
inline bool makeFiles(const QString& folder, qint64 count, const QString& prefix,
                      const QString& suffix)
{
    for (qint64 n = 0; n < count; ++n) {
        const QByteArray path =
            QFile::encodeName(folder + QLatin1Char('/') + prefix + QString::number(n) + suffix);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// Many entries of the same kind, for the tables: "Films/1.mp4" … "Films/{count}.mp4".
inline QStringList numbered(const QString& pattern, int count)
{
    QStringList entries;
    for (int n = 1; n <= count; ++n)
        entries.append(pattern.arg(n));
    return entries;
}

} // namespace telvane::test
