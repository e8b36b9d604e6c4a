// How the supervisor keeps up with a server that prints 200 MB of lines as fast as it can,
// side by side with cat copying the same stream into a file.
#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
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

// One flood, first into cat and then under a real supervisor; true when every goal holds.
bool runCase(const char* title, QTemporaryDir& home)
{
    std::printf("== %s\n", title);
    // The reference: cat's own CPU time for the same stream into a file.
    // The server's output pipe is blocking, as the supervisor's is; cat's rusage alone counts.
    QProcess copier;
    copier.setProgram(QStringLiteral("python3"));
    copier.setArguments({"-c",
                         "import os,subprocess,sys\n"
                         "server = subprocess.Popen(sys.argv[2:], stdout=subprocess.PIPE)\n"
                         "cat = subprocess.Popen(['cat'], stdin=server.stdout,\n"
                         "                       stdout=open(sys.argv[1], 'wb'))\n"
                         "server.stdout.close()\n"
                         "server.wait()\n"
                         "r = os.wait4(cat.pid, 0)[2]\n"
                         "print(r.ru_utime + r.ru_stime)",
                         home.filePath("cat.out"),
                         QStringLiteral(TELVANE_BUILD_RESOURCEDIR "/node"),
                         home.filePath("resources/server/server.js")});
    copier.start();
    copier.waitForFinished(-1);
    const double catCpu = copier.readAllStandardOutput().trimmed().toDouble();
    // The fixture ends on a whole line, a little past the count it was given.
    const qint64 streamBytes = QFileInfo(home.filePath("cat.out")).size();
    const QByteArray streamHash = sha1(home.filePath("cat.out"), 0, -1);
    QFile::remove(home.filePath("cat.out"));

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

    qint64 largestGap = 0;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { largestGap = std::max(largestGap, gap.restart()); });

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
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const double seconds = wall.elapsed() / 1000.0;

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
    const bool tailRight = lines.size() == 40 && lines == expected;
    // The log is the starting line, the server's stream byte for byte, and the exit line.
    bool everyByte = false;
    {
        QFile log(settings.logFile());
        log.open(QIODevice::ReadOnly);
        const qsizetype startLine = log.readLine().size();
        everyByte = logSize > startLine + streamBytes &&
                    sha1(settings.logFile(), startLine, streamBytes) == streamHash &&
                    log.seek(startLine + streamBytes) && log.readAll().startsWith("[");
    }

    const double mb = streamBytes / 1e6;
    std::printf("output: %.0f MB in %.2f s\n", mb, seconds);
    std::printf("log: %lld bytes (server output %lld + own lines), every byte as cat got it: %s, "
                "tail of 40 right: %s\n",
                static_cast<long long>(logSize), static_cast<long long>(streamBytes),
                everyByte ? "yes" : "no", tailRight ? "yes" : "no");
    std::printf("supervisor CPU: %.3f s = %.2f ms/MB\n", cpu, cpu * 1000 / mb);
    std::printf("cat CPU:        %.3f s = %.2f ms/MB\n", catCpu, catCpu * 1000 / mb);
    std::printf("ratio supervisor/cat: %.2f (goal: at most 2)\n", catCpu > 0 ? cpu / catCpu : 0.0);
    std::printf("largest gap of a 10 ms timer: %lld ms (goal: at most 50)\n",
                static_cast<long long>(largestGap));
    const bool withinGoals = catCpu > 0 && cpu <= 2 * catCpu && largestGap <= 50;
    return everyByte && tailRight && withinGoals;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200'000'000;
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
    bool ok = runCase("in 1 MiB writes", home);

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
    ok = runCase("line by line", home) && ok;
    return ok ? 0 : 1;
}
