// The station without a desktop: `telvane-server --service` and the command line's verbs come
// here (the executable hands them over before it makes its application), so that neither loads
// QtGui nor needs a display.
#include "station/JournalLog.h"
#include "station/StationCommand.h"
#include "station/StationService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <cstdio>

namespace {

// This program lives in the module folder under the prefix; the resource folder is the prefix's
// share/telvane-server, as it is for bin/telvane-server.
QString prefixOf(const QString& programDir)
{
    const int depth = QStringLiteral(TELVANE_INSTALL_MODULEDIR).count(QLatin1Char('/')) + 1;
    QString up;
    for (int i = 0; i < depth; ++i)
        up += QStringLiteral("/..");
    return QDir(programDir + up).canonicalPath();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Telvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvane Server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELVANE_VERSION));
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    if (arguments.value(0) == QLatin1String("--service")) {
        if (arguments.size() != 1) {
            std::fputs("telvane-server: --service takes no further arguments; see "
                       "telvane-server --help\n",
                       stderr);
            return 2;
        }
        telvane::JournalLog::install();
        const QString programDir = QCoreApplication::applicationDirPath();
        telvane::StationService service(prefixOf(programDir) +
                                            QStringLiteral("/share/telvane-server"),
                                        programDir + QStringLiteral("/telvane-ai-client"));
        return service.run();
    }
    if (!arguments.isEmpty() && telvane::StationCommand::isVerb(arguments.first().toUtf8())) {
        telvane::StationCommand command(QDBusConnection::sessionBus());
        return command.run(arguments);
    }
    std::fputs("telvane-server: this program is run by telvane-server; see telvane-server --help\n",
               stderr);
    return 2;
}
