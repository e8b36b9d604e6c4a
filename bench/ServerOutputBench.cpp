// How the supervisor keeps up with a server that prints 200 MB of lines as fast as it can,
// side by side with cat copying the same stream into a file through a pipe of the same size as
// the supervisor's. Each case runs several times, cat and the supervisor in turn; the figures
// are medians with their spread.
//
//   bench_server_output [BYTES] [RUNS]
#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"

#include "Spread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace telvane;

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

// The SHA-1 of `length` bytes of a file from `offset` (all of the rest when negative).
QByteArray sha1(const QString& path, qint64 offset, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 left = length < 0 ? file.size() - offset : length; left > 0;) {
        const qint64 n = file.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n <= 0)
            return {};
        hash.addData(QByteArrayView(buffer.constData(), n));
        left -= n;
    }
    return hash.result();
}

struct CatRun
{
    double cpu = 0;
    qint64 bytes = 0;
    QByteArray hash;
};

// The reference: cat's own CPU time for the stream into a file. The server writes into a
// blocking pipe of 1 MiB, as it does under the supervisor; cat's rusage alone counts.
CatRun runCat(QTemporaryDir& home)
{
    QProcess copier;
    copier.setProgram(QStringLiteral("python3"));
    copier.setArguments(
        {"-c",
         "import fcntl,os,subprocess,sys\n"
         "r, w = os.pipe()\n"
         "fcntl.fcntl(r, 1031, 1 << 20)  # F_SETPIPE_SZ\n"
         "server = subprocess.Popen(sys.argv[2:], stdout=w)\n"
         "os.close(w)\n"
         "cat = subprocess.Popen(['cat'], stdin=r, stdout=open(sys.argv[1], 'wb'))\n"
         "os.close(r)\n"
         "server.wait()\n"
         "usage = os.wait4(cat.pid, 0)[2]\n"
         "print(usage.ru_utime + usage.ru_stime)",
         home.filePath("cat.out"), QStringLiteral(TELVANE_BUILD_RESOURCEDIR "/node"),
         home.filePath("resources/server/server.js")});
    copier.start();
    copier.waitForFinished(-1);
    CatRun run;
    run.cpu = copier.readAllStandardOutput().trimmed().toDouble();
    // The fixture ends on a whole line, a little past the count it was given.
    run.bytes = QFileInfo(home.filePath("cat.out")).size();
    run.hash = sha1(home.filePath("cat.out"), 0, -1);
    QFile::remove(home.filePath("cat.out"));
    return run;
}

struct SupervisorRun
{
    double cpu = 0;
    double seconds = 0;
    qint64 largestGap = 0;
    bool everyByte = false;
    bool tailRight = false;
};

SupervisorRun runSupervisor(QTemporaryDir& home, const CatRun& reference)
{
    SettingsPlatform settingsPlatform;
    AppSettings settings(settingsPlatform);
    QFile::remove(settings.logFile());
    settings.defaults().setValue("tl_aiServiceURL", "http://127.0.0.1:9");
    settings.setMediaRoot(home.filePath("media"));
    settings.setAnthropicKey("bench");
    settings.setPort(39000);
    ServerPlatform platform;
    platform.resourceDir = home.filePath("resources");
    ServerManager manager(settings, platform);

    SupervisorRun run;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { run.largestGap = std::max(run.largestGap, gap.restart()); });

    // The flood ends with the server's exit, which the manager takes for a crash.
    QEventLoop loop;
    QObject::connect(&manager, &ServerManager::statusChanged, &loop, [&] {
        if (manager.status().isFailed())
            loop.quit();
    });
    QTimer::singleShot(600'000, &loop, &QEventLoop::quit);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    gap.start();
    ticker.start(10);
    manager.start(false);
    // processEvents(flags, ms) never sleeps: waiting in it would bill a busy loop to the
    // supervisor.
    loop.exec();
    ticker.stop();
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    run.seconds = wall.elapsed() / 1000.0;

    const qint64 logSize = QFileInfo(settings.logFile()).size();
    const QStringList lines = manager.outputTail().lines();
    // The right tail is the last 40 of the server's own lines in the log.
    QStringList expected;
    {
        QFile log(settings.logFile());
        log.open(QIODevice::ReadOnly);
        log.seek(std::max<qint64>(0, logSize - 16384));
        for (const QByteArray& line : log.readAll().split('\n'))
            if (line.startsWith("line "))
                expected.append(QString::fromUtf8(line));
        expected = expected.mid(std::max<qsizetype>(0, expected.size() - 40));
    }
    run.tailRight = lines.size() == 40 && lines == expected;
    // The log is the starting line, the server's stream byte for byte, and the exit line.
    QFile log(settings.logFile());
    log.open(QIODevice::ReadOnly);
    const qsizetype startLine = log.readLine().size();
    run.everyByte = logSize > startLine + reference.bytes &&
                    sha1(settings.logFile(), startLine, reference.bytes) == reference.hash &&
                    log.seek(startLine + reference.bytes) && log.readAll().startsWith("[");
    return run;
}

// One flood, `runs` times into cat and under a real supervisor in turn; true when every goal
// holds for the medians and every run kept every byte.
bool runCase(const char* title, QTemporaryDir& home, int runs)
{
    std::printf("== %s (%d runs each, in turn; medians and spread)\n", title, runs);
    QList<double> catMs;
    QList<double> supervisorMs;
    QList<double> ratios;
    QList<double> gaps;
    QList<double> seconds;
    bool intact = true;
    double mb = 0;
    for (int i = 0; i < runs; ++i) {
        const CatRun cat = runCat(home);
        const SupervisorRun supervisor = runSupervisor(home, cat);
        mb = cat.bytes / 1e6;
        catMs << cat.cpu * 1000 / mb;
        supervisorMs << supervisor.cpu * 1000 / mb;
        ratios << (cat.cpu > 0 ? supervisor.cpu / cat.cpu : 1e9);
        gaps << double(supervisor.largestGap);
        seconds << supervisor.seconds;
        intact = intact && supervisor.everyByte && supervisor.tailRight;
    }
    const auto print = [](const char* name, const Spread& value, const char* unit) {
        std::printf("  %-32s %8.2f %s  (%.2f–%.2f)\n", name, value.median, unit, value.low,
                    value.high);
    };
    std::printf("  output: %.0f MB a run\n", mb);
    print("supervisor CPU", spread(supervisorMs), "ms/MB");
    print("cat CPU", spread(catMs), "ms/MB");
    print("ratio supervisor/cat (goal <= 2)", spread(ratios), "");
    print("largest 10 ms timer gap (<= 50)", spread(gaps), "ms");
    print("supervisor wall time", spread(seconds), "s");
    std::printf("  every byte in the log and the right tail of 40, every run: %s\n",
                intact ? "yes" : "NO");
    return intact && spread(ratios).median <= 2 && spread(gaps).median <= 50;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200'000'000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath("state").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QDir(home.path()).mkpath("resources/server");
    QFile::link(QStringLiteral(TELVANE_BUILD_RESOURCEDIR "/node"), home.filePath("resources/node"));
    QFile::link(QStringLiteral(TELVANE_SOURCE_DIR "/tests/fixtures/fake-server.js"),
                home.filePath("resources/server/server.js"));
    QDir(home.path()).mkpath("media");
    qputenv("FIXTURE_MODE", "flood");
    qputenv("FIXTURE_BYTES", QByteArray::number(bytes));
    bool ok = runCase("in 1 MiB writes", home, runs);

    // A server that logs as servers do: one write per line. A tenth of the bytes keeps the run
    // short; the figures are per MB.
    QFile lineByLine(home.filePath("line-by-line.js"));
    lineByLine.open(QIODevice::WriteOnly);
    lineByLine.write("const total = Number(process.env.BENCH_LINE_BYTES);\n"
                     "for (let written = 0, line = 0; written < total;) {\n"
                     "    const text = `line ${String(line++).padStart(10, '0')} the quick brown "
                     "fox jumps over the lazy dog\\n`;\n"
                     "    process.stdout.write(text);\n"
                     "    written += text.length;\n"
                     "}\n");
    lineByLine.close();
    qputenv("FIXTURE_PRELOAD", lineByLine.fileName().toLocal8Bit());
    // The fixture's own flood is empty, so the server ends once its writes are out.
    qputenv("FIXTURE_BYTES", "0");
    qputenv("BENCH_LINE_BYTES", QByteArray::number(bytes / 10));
    ok = runCase("line by line", home, runs) && ok;
    return ok ? 0 : 1;
}
