// The windows process (see WindowsApp): `telvane-server --windows` becomes this program, which
// holds the web engine and OpenGL that the process in the tray never loads.
#include "app/DesktopProcess.h"
#include "app/DesktopSecretStore.h"
#include "app/WindowsApp.h"
#include "platform/FontconfigAtExit.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace {

// This program lives in the module folder under the prefix, whose share/telvane-server holds the
// catalogues, as it does for bin/telvane-server.
QString catalogueFolder()
{
    const int depth = QStringLiteral(TELVANE_INSTALL_MODULEDIR).count(QLatin1Char('/')) + 1;
    QString up;
    for (int i = 0; i < depth; ++i)
        up += QStringLiteral("/..");
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + up +
                           QStringLiteral("/share/telvane-server/translations"));
}

} // namespace

int main(int argc, char* argv[])
{
    // Its messages to the tray go into a pipe; once the tray is gone, a write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    // The web engine's sandbox cannot run as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The same store as the tray's, searched while the application object is made (see the
    // tray's main for why Qt's thread data is asked for first). Unlocking a locked keyring is
    // left to the tray's own first search: a second prompt for the same keyring from here would
    // only repeat it. This process reads again later, and so has the secrets once it is unlocked.
    QThread::currentThread();
    std::unique_ptr<telvane::SecretStore> secretStore =
        telvane::openDesktopSecretStore(telvane::LibsecretStore::FirstSearch::neverUnlocks);
    // The program the tray runs, not this one: the login item starts that.
    const QString executable = QDir::cleanPath(QString::fromLocal8Bit(argv[0]));
    QApplication application(argc, argv);
    telvane::releaseFontconfigCheaplyAtExit();
    telvane::identifyDesktopProcess(application, QStringLiteral(TELVANE_VERSION));
    // In the tray's language, before the first window is made.
    telvane::Translations::install(catalogueFolder());
    telvane::WindowsApp app(QDir::isAbsolutePath(executable) ? executable : QString(),
                            std::move(secretStore));
    return app.run();
}
