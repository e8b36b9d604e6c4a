// The longest main-thread stall of a settings Save while the keyring never answers: a private
// session bus whose Secret Service takes its name and then never replies. One Save of the
// settings screen assigns five secrets. A 1 ms timer on the main thread measures the largest gap
// between its ticks from just before the Save until its five saves have been given up behind it.
//
// Paired runs, in turn: a Save on the hung keyring, and the same Save on a model without any
// secret store, which writes the same preferences and no secret at all. The second shows what the
// main thread pays for the Save without the keyring (the preference file is written, and synced,
// on the main thread by design). The figures are medians with their spread. Exits 1 when the
// median stall on the hung keyring is 50 ms or more.
//
//   bench_secret_save [RUNS]      (9 unless given)

#include "platform/LibsecretStore.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "support/HungSecretService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace telvane;
using namespace telvane::test;

namespace {

constexpr qint64 kGoalMs = 50;

void sleepInLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The largest gap of a 1 ms timer on this thread while `work` runs and for `afterMs` after it;
// the time `work` itself took goes into `workMs`.
template <typename Work> qint64 longestStall(Work work, int afterMs, qint64* workMs)
{
    qint64 worst = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { worst = std::max(worst, sinceTick.restart()); });
    ticker.start(1);
    sleepInLoop(50);
    worst = 0;
    sinceTick.restart();
    QElapsedTimer clock;
    clock.start();
    work();
    *workMs = clock.elapsed();
    worst = std::max(worst, sinceTick.restart());
    sleepInLoop(afterMs);
    return worst;
}

// What a Save of the settings screen assigns.
void save(AppSettings& settings, int run)
{
    const QString n = QString::number(run);
    settings.setViewerPassword(QStringLiteral("viewer-") + n);
    settings.setAnthropicKey(QStringLiteral("sk-ant-") + n);
    settings.setTmdbKey(QStringLiteral("tmdb-") + n);
    settings.setAiToken(QStringLiteral("token-") + n);
    settings.setFtp({QStringLiteral("host"), 21, QStringLiteral("user"), QStringLiteral("ftp-") + n,
                     QStringLiteral("/index.json"), QStringLiteral("https://example.invalid/"),
                     false});
}

struct Spread
{
    qint64 median = 0;
    qint64 low = 0;
    qint64 high = 0;
};

Spread spreadOf(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.first(), values.last()};
}

} // namespace

int main(int argc, char** argv)
{
    // A home of its own, so that nothing of the user's is read or written.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());

    HungSecretService world;
    if (!world.startBus() || !world.startService()) {
        std::fprintf(stderr, "the private session bus or the hung secret service did not start\n");
        return 2;
    }

    QList<qint64> hungStalls, hungWork, plainStalls, plainWork;
    {
        LibsecretStore store;
        Keychain keychain(&store);
        SettingsPlatform hungPlatform;
        hungPlatform.keychain = &keychain;
        // Construction loads every secret, bounded, on this thread: not part of the figures.
        // It also finds the store unresponsive, so each save is given up after 250 ms.
        AppSettings hung(hungPlatform);
        AppSettings plain{SettingsPlatform{}};

        for (int run = 0; run < runs; ++run) {
            qint64 workMs = 0;
            // Five saves given up at 250 ms each run out within 1.6 s.
            hungStalls.append(longestStall([&] { save(hung, run); }, 1600, &workMs));
            hungWork.append(workMs);
            plainStalls.append(longestStall([&] { save(plain, run); }, 300, &workMs));
            plainWork.append(workMs);
            std::printf("run %d: hung keyring %lld ms (Save itself %lld ms), no secret store "
                        "%lld ms (Save itself %lld ms)\n",
                        run + 1, static_cast<long long>(hungStalls.last()),
                        static_cast<long long>(hungWork.last()),
                        static_cast<long long>(plainStalls.last()), static_cast<long long>(workMs));
        }
    }

    const auto print = [](const char* what, const QList<qint64>& values) {
        const Spread s = spreadOf(values);
        std::printf("%s: median %lld ms (spread %lld to %lld)\n", what,
                    static_cast<long long>(s.median), static_cast<long long>(s.low),
                    static_cast<long long>(s.high));
    };
    std::printf("%d paired runs\n", runs);
    print("longest main-thread stall, hung keyring  ", hungStalls);
    print("  of which the Save's own assignments     ", hungWork);
    print("longest main-thread stall, no secret store", plainStalls);
    print("  of which the Save's own assignments     ", plainWork);
    const qint64 median = spreadOf(hungStalls).median;
    std::printf("goal: a median stall under %lld ms on the hung keyring: %s\n",
                static_cast<long long>(kGoalMs), median < kGoalMs ? "met" : "MISSED");
    return median < kGoalMs ? 0 : 1;
}
