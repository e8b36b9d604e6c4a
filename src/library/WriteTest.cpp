#include "library/WriteTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace telvane::SetupView {

namespace {

bool writeProbe(const QString& probe)
{
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write("ok", 2) == 2 && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

bool probeFolder(const QString& path, const QString& dataFolder)
{
    // Only the data folder itself is made: a picked folder that has gone away (a drive that was
    // unplugged) must not be created again as an empty folder on another disk.
    if (!QFileInfo(dataFolder).isDir() && !QDir(path).mkdir(QStringLiteral(".telvane")))
        return false;
    const QString probe = dataFolder + QStringLiteral("/.write-test-") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!writeProbe(probe)) {
        QFile::remove(probe);
        return false;
    }
    return QFile::remove(probe);
}

} // namespace

bool canSaveData(const QString& path)
{
    const QString dataFolder = QDir(path).filePath(QStringLiteral(".telvane"));
    const bool existed = QFileInfo::exists(dataFolder) || QFileInfo(dataFolder).isSymLink();
    const bool canSave = probeFolder(path, dataFolder);
    if (!existed)
        QDir(dataFolder).removeRecursively();
    return canSave;
}

} // namespace telvane::SetupView
