/*
 * Exercises folder inspection in its two forms: inspectFolder, which returns its result directly,
 * and FolderInspection, which reports later through its finished signal. Two small trees, built
 * once before the first test, are shared by the tests, so no test may change them. The signal
 * tests start an inspection and then spin the event loop through a signal spy, covering delivery,
 * replacement by a newer request, cancelling and deletion.
 */
#include "library/FixtureTree.h"
#include "library/FolderInspection.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace telvane;
using namespace telvane::SetupView;
using telvane::test::buildTree;
using telvane::test::numbered;

class TestFolderInspection : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_films;
    QTemporaryDir m_flat;

private slots:
    void initTestCase()
    {
        // Films holds 9 of the 10 videos, exactly the 90 % a suggestion needs, and x.mkv is also
        // the second visible entry beside it.
        QVERIFY(buildTree(m_films.path(),
                          numbered(QStringLiteral("Films/%1.mp4"), 9) + QStringList{"x.mkv"}));
        // With no subfolder there is nothing to suggest, which makes a result for this tree easy
        // to tell from one for the other.
        QVERIFY(buildTree(m_flat.path(), {"a.mp4", "b.mp4"}));
    }

    void bothResultsArriveOnTheMainThread()
    {
        FolderInspection inspection;
        QThread* deliveredOn = nullptr;
        connect(&inspection, &FolderInspection::finished, this,
                [&] { deliveredOn = QThread::currentThread(); });
        QSignalSpy spy(&inspection, &FolderInspection::finished);
        inspection.inspect(m_films.path());
        QVERIFY(inspection.isInspecting());
        QVERIFY(spy.wait(5000));
        const auto result = spy.at(0).at(0).value<Inspection>();
        QCOMPARE(result.path, m_films.path());
        QVERIFY(result.canSave);
        QVERIFY(result.suggestion);
        QCOMPARE(result.suggestion->folder, m_films.filePath(QStringLiteral("Films")));
        QCOMPARE(result.suggestion->videosInFolder, 9);
        QCOMPARE(result.suggestion->videosTotal, 10);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(!inspection.isInspecting());
        // Finding out whether the folder can be saved to must leave no such entry behind.
        QVERIFY(!QFileInfo::exists(m_films.filePath(QStringLiteral(".telvane"))));
    }

    // The write test runs whatever the walk finds, and the walk whatever the write test says.
    void bothRunOnAFolderWithoutSuggestion()
    {
        const Inspection result = inspectFolder(m_flat.path());
        QVERIFY(result.canSave);
        QVERIFY(!result.suggestion);
        const Inspection missing = inspectFolder(m_flat.filePath(QStringLiteral("gone")));
        QVERIFY(!missing.canSave);
        QVERIFY(!missing.suggestion);
    }

    void answerForAFolderNoLongerInspectedIsDropped()
    {
        FolderInspection inspection;
        QSignalSpy spy(&inspection, &FolderInspection::finished);
        inspection.inspect(m_films.path());
        inspection.inspect(m_flat.path());
        QVERIFY(spy.wait(5000));
        // Waits on after the first signal, so that a late answer for the replaced folder would
        // show up as a second one.
        QTest::qWait(300);
        QCOMPARE(spy.size(), 1);
        const auto result = spy.at(0).at(0).value<Inspection>();
        QCOMPARE(result.path, m_flat.path());
        QVERIFY(!result.suggestion);
    }

    void cancelledInspectionDeliversNothing()
    {
        FolderInspection inspection;
        QSignalSpy spy(&inspection, &FolderInspection::finished);
        inspection.inspect(m_films.path());
        inspection.cancel();
        QVERIFY(!inspection.isInspecting());
        // A passing run takes the full 500 ms, since wait returns false only once the time is up.
        QVERIFY(!spy.wait(500));
    }

    void receiverGoneBeforeTheAnswer()
    {
        // On the heap, so that it can be destroyed right after the inspection starts, before the
        // event loop runs again.
        auto* inspection = new FolderInspection;
        inspection->inspect(m_films.path());
        delete inspection;
        QTest::qWait(500); // the answer must find no receiver, and nothing may crash
        QVERIFY(!QFileInfo::exists(m_films.filePath(QStringLiteral(".telvane"))));
    }
};

QTEST_GUILESS_MAIN(TestFolderInspection)
#include "tst_FolderInspection.moc"
