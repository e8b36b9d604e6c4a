#include "platform/Directories.h"

#include <QDir>
#include <QFileInfo>

namespace telvane::Directories {

namespace {

QString baseDir(const char* variable, const QString& fallback)
{
    // The base directory specification ignores relative paths in these variables.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QFileInfo(value).isAbsolute())
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallback);
}

} // namespace

QString dataHome()
{
    return baseDir("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString stateHome()
{
    // Qt 6.4's QStandardPaths has no state location.
    return baseDir("XDG_STATE_HOME", QStringLiteral(".local/state"));
}

QString configHome()
{
    return baseDir("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

} // namespace telvane::Directories
