// The longest main-thread stall while the settings are saved with a keyring that never answers:
// a private session bus whose Secret Service takes its name and then never replies. One Save of
// the settings screen assigns five secrets; a 1 ms timer on the main thread measures the largest
// gap between its ticks from just before the Save until every save has been given up. Exits 1
// when that gap is 50 ms or more.
//
//   bench_secret_save [SAVES]      (SAVES: how many Saves in a row, 1 unless given)

#include "platform/LibsecretStore.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace telvane;

namespace {

constexpr qint64 kGoalMs = 50;

const char* const kHungService = R"(
import dbus, time
bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("ready", flush=True)
time.sleep(3600)
)";

void sleepInLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // A home of its own, so that nothing of the user's is read or written.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int saves = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());

    QProcess bus;
    bus.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=" TELVANE_SOURCE_DIR "/tests/support/private-bus.conf"),
         QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus.waitForReadyRead(5000)) {
        std::fprintf(stderr, "no private session bus\n");
        return 2;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    QProcess service;
    service.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromUtf8(kHungService)});
    if (!service.waitForReadyRead(10000) || service.readLine().trimmed() != "ready") {
        std::fprintf(stderr, "the hung secret service did not start\n");
        return 2;
    }

    qint64 worstMs = 0;
    qint64 finishMs = 0;
    {
        LibsecretStore store;
        Keychain keychain(&store);
        SettingsPlatform platform;
        platform.keychain = &keychain;
        // Construction loads every secret, bounded, on this thread: not part of the figure.
        auto settings = std::make_unique<AppSettings>(platform);

        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { worstMs = std::max(worstMs, sinceTick.restart()); });
        ticker.start(1);
        sleepInLoop(100);
        worstMs = 0;
        sinceTick.restart();

        for (int i = 0; i < saves; ++i) {
            const QString n = QString::number(i);
            // What a Save of the settings screen assigns.
            settings->setViewerPassword(QStringLiteral("viewer-") + n);
            settings->setAnthropicKey(QStringLiteral("sk-ant-") + n);
            settings->setTmdbKey(QStringLiteral("tmdb-") + n);
            settings->setAiToken(QStringLiteral("token-") + n);
            settings->setFtp({QStringLiteral("host"), 21, QStringLiteral("user"),
                              QStringLiteral("ftp-") + n, QStringLiteral("/index.json"),
                              QStringLiteral("https://example.invalid/"), false});
            worstMs = std::max(worstMs, sinceTick.restart());
            sleepInLoop(20);
        }
        // Long enough for the first bound (2 s) and the five shorter ones to run out.
        sleepInLoop(4000);
        ticker.stop();

        QElapsedTimer clock;
        clock.start();
        settings.reset();
        finishMs = clock.elapsed();
    }

    service.kill();
    service.waitForFinished();
    bus.kill();
    bus.waitForFinished();

    std::printf(
        "longest main-thread stall during %d Save(s) of five secrets: %lld ms (goal < %lld)\n",
        saves, static_cast<long long>(worstMs), static_cast<long long>(kGoalMs));
    std::printf("saves still waiting when the model went away: finished in %lld ms\n",
                static_cast<long long>(finishMs));
    return worstMs < kGoalMs ? 0 : 1;
}
