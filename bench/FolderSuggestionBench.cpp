// Times the video folder walk against `find TREE -printf ''` (the same visit of every entry,
// with nothing printed) over generated trees, both with a warm cache: one under the walk's cap of
// 300,000 entries, where both visit every entry and the walk must count exactly the videos that
// were made, and one beyond it, where the walk stops at its cap and find goes on. Each figure is
// the median of paired runs taken in turn, with the spread. Exits 1 when, under the cap, the
// walk's median takes more than 1.2 times find's or it counted other videos than were made.
//
//   bench_folder_suggestion [RUNS]

#include "library/FolderSuggestion.h"

#include "Spread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace telvane;

namespace {

constexpr double kBudget = 1.2;

// Twelve top-level folders, each with eight subfolders of eight subfolders, and files dealt
// round-robin over every folder. In "Films" four files in five are videos (extensions in mixed
// case), elsewhere one in two hundred; the rest are pictures, subtitles and documents. So the
// walk has a suggestion to make, as on a real library drive.
bool buildTree(const QString& root, qint64 entries, qint64& videos)
{
    QStringList folders;
    const QStringList tops = {"Films",     "Photos", "Music", "Documents", "Backups", "Projects",
                              "Downloads", "Games",  "Scans", "Archive",   "Mail",    "Notes"};
    for (const QString& top : tops) {
        folders.append(top);
        for (int i = 0; i < 8; ++i) {
            const QString mid = QStringLiteral("%1/sub%2").arg(top).arg(i);
            folders.append(mid);
            for (int j = 0; j < 8; ++j)
                folders.append(QStringLiteral("%1/leaf%2").arg(mid).arg(j));
        }
    }
    for (const QString& folder : folders) {
        if (!QDir(root).mkpath(folder))
            return false;
    }
    const QStringList videoExt = {"mp4", "MKV", "mov", "avi", "m4v", "WebM"};
    const QStringList otherExt = {"jpg", "srt", "txt", "pdf", "nfo", "PNG", "mp3", "json"};
    QRandomGenerator random(42);
    qint64 created = folders.size();
    videos = 0;
    for (qint64 n = 0; created < entries; ++n, ++created) {
        const QString& folder = folders[n % folders.size()];
        const bool inFilms = folder.startsWith(QLatin1String("Films"));
        const bool video = inFilms ? random.bounded(100) < 80 : random.bounded(1000) < 5;
        const QString name = QStringLiteral("%1/%2/file%3.%4")
                                 .arg(root, folder)
                                 .arg(n)
                                 .arg(video ? videoExt[random.bounded(videoExt.size())]
                                            : otherExt[random.bounded(otherExt.size())]);
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        videos += video;
    }
    return true;
}

double timeFind(const QString& tree)
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"), {tree, QStringLiteral("-printf"), QString()});
    if (!find.waitForFinished(120'000) || find.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

double timeWalk(const QString& tree, std::optional<SetupView::Suggestion>& suggestion)
{
    QElapsedTimer timer;
    timer.start();
    suggestion = SetupView::videoFolderSuggestion(tree);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Outcome
{
    Spread find;
    Spread walk;
    Spread ratio;
    std::optional<SetupView::Suggestion> suggestion;
};

// Paired runs in turn, find first in even rounds and the walk first in odd ones, so that neither
// side always gets the cache as the other left it.
std::optional<Outcome> measure(const QString& tree, int runs)
{
    Outcome outcome;
    if (timeFind(tree) < 0)
        return std::nullopt;
    timeWalk(tree, outcome.suggestion);
    QList<double> finds;
    QList<double> walks;
    QList<double> ratios;
    for (int run = 0; run < runs; ++run) {
        double find = 0;
        double walk = 0;
        if (run % 2 == 0) {
            find = timeFind(tree);
            walk = timeWalk(tree, outcome.suggestion);
        } else {
            walk = timeWalk(tree, outcome.suggestion);
            find = timeFind(tree);
        }
        if (find < 0)
            return std::nullopt;
        finds << find;
        walks << walk;
        ratios << walk / find;
    }
    outcome.find = spread(finds);
    outcome.walk = spread(walks);
    outcome.ratio = spread(ratios);
    return outcome;
}

void print(const char* name, const Spread& value, const char* unit)
{
    std::printf("  %-24s %9.2f %s  (%.2f–%.2f)\n", name, value.median, unit, value.low, value.high);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const qint64 cap = SetupView::WalkLimits{}.maxEntries;
    bool ok = true;

    for (const qint64 entries : {cap * 2 / 3, cap * 3 / 2}) {
        QTemporaryDir dir(QStringLiteral("/tmp/telvane-bench-XXXXXX"));
        if (!dir.isValid())
            return 2;
        const QString tree = dir.path();
        qint64 videos = 0;
        std::printf("a tree of %lld entries (%s the walk's cap of %lld) in %s …\n", entries,
                    entries < cap ? "under" : "beyond", cap, qPrintable(tree));
        if (!buildTree(tree, entries, videos)) {
            std::printf("could not build the tree\n");
            return 2;
        }
        const std::optional<Outcome> outcome = measure(tree, runs);
        if (!outcome) {
            std::printf("find failed\n");
            return 2;
        }
        std::printf("  videos made:             %lld\n", videos);
        if (outcome->suggestion)
            std::printf("  suggestion:              %s (%lld of %lld videos counted)\n",
                        qPrintable(outcome->suggestion->folder),
                        outcome->suggestion->videosInFolder, outcome->suggestion->videosTotal);
        else
            std::printf("  suggestion:              none\n");
        std::printf("  medians of %d paired runs (spread):\n", runs);
        print("find -printf ''", outcome->find, "ms");
        print("videoFolderSuggestion", outcome->walk, "ms");
        print("ratio walk / find", outcome->ratio, "");
        if (entries < cap) {
            // Under the cap both visit every entry: the walk must have seen every video.
            const bool same = outcome->suggestion && outcome->suggestion->videosTotal == videos;
            std::printf("  same entries visited:    %s\n", same ? "yes" : "NO");
            std::printf("  budget:                  %.2f\n", kBudget);
            ok = ok && same && outcome->ratio.median <= kBudget;
        } else {
            std::printf("  (the walk stops at its cap; find visits every entry)\n");
        }
        dir.remove();
    }
    return ok ? 0 : 1;
}
