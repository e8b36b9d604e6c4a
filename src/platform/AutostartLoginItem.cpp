/*
 * Turns starting at login on and off by writing or deleting one desktop entry, and reads that file
 * back to tell whether it is on. Besides the two paths fixed in the constructor no state is kept,
 * so isEnabled also sees changes that other programs made to the file. setEnabled(true) passes the
 * program's path through execLine and replaces the whole entry.
 */
#include "platform/AutostartLoginItem.h"

#include "platform/Directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace telvane {

namespace {

const QString kEntryName = QStringLiteral("telvane-server.desktop");

// Characters that make an Exec argument need double quotes.
bool needsQuoting(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument would vanish from the line unless written as a pair of quotes.
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (reserved.contains(c))
            return true;
    return false;
}

} // namespace

// With no executable given, the application object must already exist, since applicationFilePath
// depends on it.
AutostartLoginItem::AutostartLoginItem(QString executable, QString configHome)
    : m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath()
                                        : std::move(executable))
{
    if (configHome.isEmpty())
        configHome = Directories::configHome();
    m_entryPath = configHome + QStringLiteral("/autostart/") + kEntryName;
}

QString AutostartLoginItem::execLine(const QString& executable)
{
    // The order of the steps matters: the backslashes added by quoting must themselves be doubled
    // at the end. For example /opt/a$b is first quoted as "/opt/a\$b" and ends as "/opt/a\\$b",
    // while /opt/50% needs no quotes and becomes /opt/50%%.
    QString argument = executable;
    if (needsQuoting(argument)) {
        QString quoted;
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // Field codes start with "%"; a literal one is doubled.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The value is also a desktop-file string, where a backslash is itself escaped.
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument + QStringLiteral(" --autostart");
}

bool AutostartLoginItem::isEnabled() const
{
    // An entry that is missing or cannot be read counts as off.
    QFile file(m_entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Keys of other groups, such as desktop actions, must not decide the result.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == QLatin1String("Hidden") &&
            line.mid(equals + 1).trimmed() == QLatin1String("true"))
            return false;
    }
    return true;
}

std::optional<QString> AutostartLoginItem::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile file(m_entryPath);
        // An entry that is already absent is success, so switching off twice reports no error.
        if (!file.exists() || file.remove())
            return std::nullopt;
        return file.errorString();
    }

    const QString folder = QFileInfo(m_entryPath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create %1").arg(folder);
    // The session may start the entry from another working directory, so a relative path is
    // resolved now.
    const QString executable = QFileInfo(m_executable).absoluteFilePath();
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Telvane Server\n"
                                            "Comment=Serve the video library as TV channels\n"
                                            "Icon=telvane-server\n"
                                            "Exec=%1\n"
                                            "Terminal=false\n"
                                            "Hidden=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(execLine(executable))
                                 .toUtf8();
    // QSaveFile writes to a temporary file and replaces the entry on commit, so a failed write
    // leaves the earlier entry as it was.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(entry) != entry.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace telvane
