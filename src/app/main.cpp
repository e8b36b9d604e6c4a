#include "app/TelvaneServerApp.h"
#include "platform/FontconfigAtExit.h"
#include "platform/LibsecretStore.h"

#include <QApplication>
#include <QSessionManager>
#include <QThread>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr const char* kHelp =
    "Usage: telvane-server [--autostart]\n"
    "Runs Telvane Server in the system tray: it runs the media server that serves your videos\n"
    "as TV channels on your home network. Everything is set up in its own windows; the command\n"
    "line changes no setting.\n"
    "\n"
    "Options:\n"
    "  --autostart  start as the login item does: with a video folder set, stay in the tray\n"
    "  --version    print the version and exit\n"
    "  --help       print this help and exit\n";

// What the command line asks for, decided before the application connects to a display, so that
// --version and --help also answer where there is none. The exit status when there is nothing to
// run.
std::optional<int> answerCommandLine(int argc, char* argv[])
{
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument != "--autostart") {
            std::fprintf(stderr, "telvane-server: %s '%s'; see telvane-server --help\n",
                         argument.startsWith('-') ? "unknown option" : "unexpected argument",
                         argv[i]);
            return 2;
        }
    }
    if (help)
        std::fputs(kHelp, stdout);
    else if (version)
        std::printf("Telvane Server %s\n", TELVANE_VERSION);
    else
        return std::nullopt;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const auto status = answerCommandLine(argc, argv))
        return *status;
    // The web engine's sandbox cannot run as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The secrets are read at start in one search of the secret store, which takes about as long
    // as making the application object: the two run side by side.
    // The search runs on a thread of its own that uses Qt, and Qt takes the first thread that
    // asks for its thread data for the main one: it is asked here first, or now and then Qt
    // warns that the application object was not made on the main thread.
    QThread::currentThread();
    auto secretStore = std::make_unique<telvane::LibsecretStore>();
    secretStore->startSearch();
    QApplication application(argc, argv);
    telvane::releaseFontconfigCheaplyAtExit();
    QCoreApplication::setOrganizationName(QStringLiteral("Telvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvane Server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("telvane-server"));
    // The login item starts the application with the session. A session manager restoring it
    // would pass its own "-session" argument, which is no option of ours.
    QObject::connect(
        &application, &QGuiApplication::saveStateRequest, &application,
        [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });
    telvane::TelvaneServerApp app(QCoreApplication::arguments(), std::move(secretStore));
    return app.run();
}
