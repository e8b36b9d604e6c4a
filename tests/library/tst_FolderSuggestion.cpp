/*
 * Checks how a picked folder's videos are counted and when one of its subfolders is suggested
 * instead. A suggestion needs a first-level subfolder holding at least 90 % of the counted videos,
 * and a second visible entry beside it. Tables of small trees cover these terms and what the walk
 * leaves out, while later tests cover unusable paths and the limits on entries and time. Each tree
 * is built in a temporary folder of its own, so no test depends on files another one made.
 */
#include "library/FixtureTree.h"
#include "library/FolderSuggestion.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::SetupView;
using telvane::test::buildTree;
using telvane::test::makeFiles;
using telvane::test::numbered;

class TestFolderSuggestion : public QObject
{
    Q_OBJECT

private slots:
    void suggestion_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("folder"); // empty: no suggestion
        QTest::addColumn<qint64>("inFolder");
        QTest::addColumn<qint64>("total");

        // With one more video elsewhere these make 9 of 10, right on the 90 % bound, so a single
        // miscounted file changes the numbers a row expects.
        const QStringList nineFilms = numbered(QStringLiteral("Films/%1.mp4"), 9);
        QTest::newRow("9 of 10 in one subfolder")
            << nineFilms + QStringList{"Other/x.mkv"} << "Films" << 9LL << 10LL;
        // 8 of 9 is about 88.9 %, the nearest miss with one video outside.
        QTest::newRow("8 of 9 is under 90 %")
            << numbered(QStringLiteral("Films/%1.mp4"), 8) + QStringList{"Other/x.mkv"} << "" << 0LL
            << 0LL;
        // top.avi belongs to no subfolder, so it raises only the total: 9 of 10.
        QTest::newRow("videos directly in the folder count in the total")
            << numbered(QStringLiteral("Films/%1.mov"), 9) + QStringList{"top.avi"} << "Films"
            << 9LL << 10LL;
        // notes.txt adds nothing to the total, yet serves as the second visible entry.
        QTest::newRow("1 of 1 with two visible entries")
            << QStringList{"Films/a.m4v", "notes.txt"} << "Films" << 1LL << 1LL;
        QTest::newRow("videos only at the top")
            << numbered(QStringLiteral("%1.mp4"), 20) + QStringList{"Empty/"} << "" << 0LL << 0LL;
        QTest::newRow("no videos") << QStringList{"a.txt", "Docs/b.pdf"} << "" << 0LL << 0LL;
        // Were one of the mixed-case names in Films missed, 8 of 9 would remain and the suggestion
        // would vanish.
        QTest::newRow("extensions compared lower-cased")
            << QStringList{"Films/1.MP4", "Films/2.WebM", "Films/3.mKv", "Films/4.Mov",
                           "Films/5.AVI", "Films/6.M4V",  "Films/7.mp4", "Films/8.mp4",
                           "Films/9.mp4", "Other/x.mp4"}
            << "Films" << 9LL << 10LL;
        // Counting even one of the four extra files in Other would give 9 of 11, about 82 %, and
        // no suggestion. The file named mp4 has no dot, so it has no extension at all.
        QTest::newRow("other extensions do not count")
            << nineFilms + QStringList{"Other/x.mp4", "Other/y.mp3", "Other/z.mp4.part",
                                       "Other/mp4", "Other/w.mpeg4"}
            << "Films" << 9LL << 10LL;
        // Each group of 30 outweighs the ten ordinary videos, so counting it at any of the three
        // depths would push Films far below 90 %.
        QTest::newRow("Telvane Originals at any depth")
            << nineFilms + numbered(QStringLiteral("Telvane Originals/%1.mp4"), 30) +
                   numbered(QStringLiteral("Other/Telvane Originals/%1.mp4"), 30) +
                   numbered(QStringLiteral("Other/deep/er/Telvane Originals/x/%1.mkv"), 30) +
                   QStringList{"Other/x.mp4"}
            << "Films" << 9LL << 10LL;
        // Counting Films/.hidden.mp4 would give 10 of 11, still above 90 %, so only the expected
        // numbers reveal that mistake, not the folder.
        QTest::newRow("hidden entries never count")
            << nineFilms + numbered(QStringLiteral(".cache/%1.mp4"), 30) +
                   numbered(QStringLiteral("Other/.thumbs/%1.mp4"), 30) +
                   QStringList{"Other/x.mp4", "Films/.hidden.mp4"}
            << "Films" << 9LL << 10LL;
        // Films has 10 of 10 videos, but nothing visible stands beside it, so the share alone is
        // not enough.
        QTest::newRow("a single visible entry")
            << numbered(QStringLiteral("Films/%1.mp4"), 10) << "" << 0LL << 0LL;
        QTest::newRow("hidden entries and Telvane Originals are not a second entry")
            << numbered(QStringLiteral("Films/%1.mp4"), 10) +
                   QStringList{".DS_Store", ".telvane/", "Telvane Originals/a.mp4"}
            << "" << 0LL << 0LL;
        // Neither s1 nor s2 has more than half of the videos; their 5 + 5 are added up under
        // Shows, the folder directly below the picked one.
        QTest::newRow("a first-level subfolder counts all its depths")
            << numbered(QStringLiteral("Shows/s1/e%1.mkv"), 5) +
                   numbered(QStringLiteral("Shows/s2/deep/e%1.mkv"), 5) + QStringList{"a.txt"}
            << "Shows" << 10LL << 10LL;
        // The relative targets start from the link's own folder, so loop leads back to the root,
        // and self and up to the folder they lie in. Following them would count videos again or go
        // round in circles, and Outside would leave the tree.
        QTest::newRow("symbolic links to folders are not followed")
            << nineFilms + QStringList{"Other/x.mp4", "Films/loop -> ..", "Other/self -> .",
                                       "Outside -> /usr/share", "Films/up -> ../Films"}
            << "Films" << 9LL << 10LL;
    }

    void suggestion()
    {
        QFETCH(QStringList, tree);
        QFETCH(QString, folder);
        QFETCH(qint64, inFolder);
        QFETCH(qint64, total);
        QTemporaryDir dir;
        QVERIFY(buildTree(dir.path(), tree));
        const std::optional<Suggestion> suggestion = videoFolderSuggestion(dir.path());
        // Returns before the dereference below, as these rows expect no value; on failure the
        // message names the folder wrongly suggested.
        if (folder.isEmpty()) {
            QVERIFY2(!suggestion, qPrintable(suggestion ? suggestion->folder : QString()));
            return;
        }
        QVERIFY(suggestion);
        // Compares the picked path, the folder and both counts at once. The outer parentheses keep
        // the macro from splitting its arguments at the commas inside the braces.
        QCOMPARE(*suggestion,
                 (Suggestion{dir.path(), dir.path() + QLatin1Char('/') + folder, inFolder, total}));
    }

    // The count the command line tells for a folder: the walk's, without a suggestion's terms.
    void videosInCountsTheWholeWalk_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<qint64>("videos");
        // A readable folder without videos gives 0, unlike a missing one, which gives no value.
        QTest::newRow("empty") << QStringList{"Empty/"} << 0LL;
        // This tree and the next give no suggestion in the table above, yet their videos are
        // counted in full.
        QTest::newRow("videos only at the top") << numbered(QStringLiteral("%1.mp4"), 20) << 20LL;
        QTest::newRow("a single visible entry")
            << numbered(QStringLiteral("Films/%1.mp4"), 10) << 10LL;
        QTest::newRow("hidden, Telvane Originals and links left out")
            << numbered(QStringLiteral("Films/%1.mkv"), 3) +
                   QStringList{".cache/a.mp4", "Telvane Originals/b.mp4",
                               "Other/Telvane Originals/c.mp4", "Films/loop -> ..", "x.txt"}
            << 3LL;
    }

    void videosInCountsTheWholeWalk()
    {
        QFETCH(QStringList, tree);
        QFETCH(qint64, videos);
        QTemporaryDir dir;
        QVERIFY(buildTree(dir.path(), tree));
        QCOMPARE(videosIn(dir.path()), std::optional<qint64>(videos));
        QCOMPARE(videosIn(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    }

    void pickedPathIsKeptAsPassed()
    {
        // The trailing slash stays in picked, but the suggested folder must not end up with a
        // double slash before Films.
        QTemporaryDir dir;
        QVERIFY(buildTree(dir.path(), {"Films/a.mp4", "b.txt"}));
        const auto suggestion = videoFolderSuggestion(dir.path() + QLatin1Char('/'));
        QVERIFY(suggestion);
        QCOMPARE(suggestion->picked, dir.path() + QLatin1Char('/'));
        QCOMPARE(suggestion->folder, dir.path() + QStringLiteral("/Films"));
    }

    void unreadableFolderGivesNone()
    {
        QTemporaryDir dir;
        QVERIFY(!videoFolderSuggestion(dir.filePath(QStringLiteral("missing"))));
        // An existing path that is a plain file gives none either, even when its name is that of a
        // video.
        QVERIFY(buildTree(dir.path(), {"file.mp4"}));
        QVERIFY(!videoFolderSuggestion(dir.filePath(QStringLiteral("file.mp4"))));
    }

    // Two folders of 100 videos each are 50 % apiece; a walk cut after 50 entries has met only
    // the first folder it entered (1 folder + 49 videos), whichever that is.
    void entryLimitDecidesOnWhatWasCounted()
    {
        QTemporaryDir dir;
        QVERIFY(buildTree(dir.path(), numbered(QStringLiteral("A/%1.mp4"), 100) +
                                          numbered(QStringLiteral("B/%1.mp4"), 100)));
        // Under the default limits both folders are counted in full, 100 of 200, which rules out
        // either one.
        QVERIFY(!videoFolderSuggestion(dir.path()));
        WalkLimits limits;
        limits.maxEntries = 50;
        // The cut walk knows 49 of 49 videos in one folder, a share of 100 %. Which folder that is
        // depends on the listing order, so its name is not checked.
        const auto suggestion = videoFolderSuggestion(dir.path(), limits);
        QVERIFY(suggestion);
        QCOMPARE(suggestion->videosInFolder, 49);
        QCOMPARE(suggestion->videosTotal, 49);
    }

    // The clock is read at every 1,000th entry only: a deadline already past stops the walk
    // there, and the 1,000th entry itself is not counted.
    void timeLimitIsReadEveryThousandEntries()
    {
        QTemporaryDir dir;
        // makeFiles creates no folders, so both must exist before it runs.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("A")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("B")));
        // With 3,000 files in each folder, the 1,000th entry falls inside whichever is entered
        // first.
        QVERIFY(makeFiles(dir.filePath(QStringLiteral("A")), 3000, QString(), ".mp4"));
        QVERIFY(makeFiles(dir.filePath(QStringLiteral("B")), 3000, QString(), ".mp4"));
        WalkLimits limits;
        limits.timeLimit = std::chrono::milliseconds(0);
        const auto suggestion = videoFolderSuggestion(dir.path(), limits);
        QVERIFY(suggestion);
        // The folder itself is the first entry and 998 videos follow, making 999; the walk stops
        // at the next one.
        QCOMPARE(suggestion->videosInFolder, 998);
        QCOMPARE(suggestion->videosTotal, 998);
    }

    // The real bound: 300,500 videos in one folder and one at the top. Whichever comes first,
    // the walk counts 299,999 videos (300,000 entries less the folder itself).
    void walkStopsAfterThreeHundredThousandEntries()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("A")));
        // 500 more than the entry limit, so the walk is cut inside this folder whether or not
        // top.mp4 was met before it.
        QVERIFY(makeFiles(dir.filePath(QStringLiteral("A")), 300'500, QStringLiteral("v"),
                          QStringLiteral(".mp4")));
        QVERIFY(buildTree(dir.path(), {"top.mp4"}));
        QElapsedTimer timer;
        timer.start();
        const auto suggestion = videoFolderSuggestion(dir.path());
        // A walk ended by the clock would prove nothing about the entry limit, so a slow run fails
        // here with its own message.
        QVERIFY2(timer.elapsed() < 8000, "the walk ran into its time limit instead");
        QVERIFY(suggestion);
        QCOMPARE(suggestion->folder, dir.filePath(QStringLiteral("A")));
        QCOMPARE(suggestion->videosTotal, 299'999);
        // 299,998 when top.mp4 came first and used up one entry, 299,999 when the cut came before
        // it.
        QVERIFY(suggestion->videosInFolder >= 299'998);
    }
};

// Runs the tests with a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestFolderSuggestion)
#include "tst_FolderSuggestion.moc"
