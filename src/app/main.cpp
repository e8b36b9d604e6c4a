#include "app/DesktopProcess.h"
#include "app/DesktopSecretStore.h"
#include "app/TelvaneServerApp.h"
#include "platform/FontconfigAtExit.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QThread>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr const char* kHelp =
    "Usage: telvane-server [--autostart]\n"
    "       telvane-server --service\n"
    "       telvane-server status|start|stop|restart|log [-f]|set-folder PATH|set KEY VALUE\n"
    "Runs Telvane Server in the system tray: it runs the media server that serves your videos\n"
    "as TV channels on your home network. Everything is set up in its own windows.\n"
    "\n"
    "Options:\n"
    "  --autostart  start as the login item does: with a video folder set, stay in the tray\n"
    "  --service    run the station without a desktop, as the user unit telvane-server.service\n"
    "               does; it logs to standard error and to the server log\n"
    "  --version    print the version and exit\n"
    "  --help       print this help and exit\n"
    "\n"
    "Commands, answered by the service or the application that runs the station:\n"
    "  status       the server's state, address, port and video folder\n"
    "  start        start the server and wait until it answers\n"
    "  stop         stop the server and wait until it has ended\n"
    "  restart      stop the server and start it again, and wait until it answers\n"
    "  log [-f]     print the server log; with -f, keep printing what is added\n"
    "  set-folder PATH\n"
    "               serve the videos of the folder PATH: it must exist and be writable\n"
    "               (the station keeps its data in it); tells how many videos it holds and\n"
    "               restarts the server on it\n"
    "  set KEY VALUE\n"
    "               change a setting and restart a running server with it: port (1024 to\n"
    "               65535), keep-awake (always, onPower or off), keep-originals (true or\n"
    "               false)\n"
    "  set SECRET   read a secret from standard input (one line from a terminal, typed\n"
    "               without echo; all of it from a pipe) and save it where the station keeps\n"
    "               its secrets; an empty one removes it. SECRET is viewer-password,\n"
    "               anthropic-key, tmdb-token or ftp-password. A running server is\n"
    "               restarted with it\n"
    "  move-secrets to-file|to-keyring\n"
    "               move the secrets from the desktop keyring to the file\n"
    "               ~/.config/Telvane/secrets (mode 0600) that a station without a keyring\n"
    "               reads, or back; while that file is there, it is the station's store\n"
    "\n"
    "Exit status:\n"
    "  0  done; for status, the server is running\n"
    "  1  the server did not do what was asked (the reason is on standard error)\n"
    "  2  the command line is wrong\n"
    "  3  status: the server is not running (stopped, starting or failed)\n"
    "  4  no Telvane Server runs for this user to ask\n"
    "  75 --service: another process already runs the station\n";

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

// The application, loaded and run by bin/telvane-server (Launcher.cpp) in its own process.
extern "C" __attribute__((visibility("default"))) int telvane_app_main(int argc, char* argv[])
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
    std::unique_ptr<telvane::SecretStore> secretStore = telvane::openDesktopSecretStore();
    QApplication application(argc, argv);
    telvane::releaseFontconfigCheaplyAtExit();
    telvane::identifyDesktopProcess(application, QStringLiteral(TELVANE_VERSION));
    // Before the first window, menu or notice is made: each takes its texts once, when it is made.
    telvane::Translations::install();
    telvane::TelvaneServerApp app(QCoreApplication::arguments(), std::move(secretStore));
    return app.run();
}
