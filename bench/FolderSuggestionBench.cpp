// Times the video folder walk against `find` over the same generated tree of 300,000 entries,
// both with a warm cache, and prints both times and their ratio. Exits 1 when the walk takes
// more than 1.2 times as long as `find`.
//
//   bench_folder_suggestion [RUNS]

#include "screens/FolderSuggestion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace telvane;

namespace {

constexpr qint64 kEntries = 300'000;
constexpr double kBudget = 1.2;

// Twelve top-level folders, each with eight subfolders of eight subfolders, and files dealt
// round-robin over every folder. In "Films" four files in five are videos (extensions in mixed
// case), elsewhere one in two hundred; the rest are pictures, subtitles and documents. So the
// walk has a suggestion to make, as on a real library drive.
bool buildTree(const QString& root, qint64& videos)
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
    for (qint64 n = 0; created < kEntries; ++n, ++created) {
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
    find.start(QStringLiteral("find"), {tree});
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir dir(QStringLiteral("/tmp/telvane-bench-XXXXXX"));
    if (!dir.isValid())
        return 2;
    const QString tree = dir.path();
    qint64 videos = 0;
    std::printf("building a tree of %lld entries in %s …\n", kEntries, qPrintable(tree));
    if (!buildTree(tree, videos)) {
        std::printf("could not build the tree\n");
        return 2;
    }

    // Warm the cache and check that both see the tree.
    std::optional<SetupView::Suggestion> suggestion;
    if (timeFind(tree) < 0) {
        std::printf("find failed\n");
        return 2;
    }
    timeWalk(tree, suggestion);

    double bestFind = 1e12;
    double bestWalk = 1e12;
    for (int run = 0; run < runs; ++run) {
        bestFind = std::min(bestFind, timeFind(tree));
        bestWalk = std::min(bestWalk, timeWalk(tree, suggestion));
    }
    const double ratio = bestWalk / bestFind;
    std::printf("videos in the tree:    %lld\n", videos);
    if (suggestion)
        std::printf("suggestion:            %s (%lld of %lld videos)\n",
                    qPrintable(suggestion->folder), suggestion->videosInFolder,
                    suggestion->videosTotal);
    else
        std::printf("suggestion:            none\n");
    std::printf("find TREE > /dev/null: %8.1f ms (best of %d)\n", bestFind, runs);
    std::printf("videoFolderSuggestion: %8.1f ms (best of %d)\n", bestWalk, runs);
    std::printf("ratio:                 %8.2f (budget %.2f)\n", ratio, kBudget);
    std::printf("removing the tree …\n");
    dir.remove();
    return ratio <= kBudget ? 0 : 1;
}
