/*
 * Checks window placement at two levels: the pure rectangle arithmetic of ScreenFit::clamp, then
 * real windows placed by WindowFrames::placeWindow and shown. Each test slot runs once per row of
 * the slot with the same name plus "_data". The window test prepares the settings entry first,
 * because that entry is the only way a row's saved frame reaches placeWindow. It then waits for
 * the window manager before judging the frame.
 */
#include "windows/ScreenFit.h"
#include "windows/WindowFrames.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace telvane;

// Run under a window manager, at scale 1 and 2, on a 1280 × 800 screen: the main window's and
// the page windows' frames open whole on the screen, title bar included, whether they are the
// default size or a frame saved earlier.
class TestScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void clampsAFrameIntoTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("inside stays") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
        QTest::newRow("above the panel") << QRect(200, -184, 800, 600) << QRect(200, 30, 800, 600);
        // The position moves and the size stays: x = 1280 - 800 = 480, and y = 30 + 770 - 600 =
        // 200.
        QTest::newRow("past the right and bottom")
            << QRect(1000, 700, 800, 600) << QRect(480, 200, 800, 600);
        QTest::newRow("larger than the screen")
            << QRect(-220, -184, 1720, 1520) << QRect(0, 30, 1280, 770);
        // Each axis is fitted separately: the height is cut from 900 to 770 and the top moves to
        // 30, while x and width already fit and stay.
        QTest::newRow("taller only") << QRect(300, 10, 700, 900) << QRect(300, 30, 700, 770);
    }

    void clampsAFrameIntoTheAvailableArea()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, fitted);
        QCOMPARE(ScreenFit::clamp(frame, QRect(0, 30, 1280, 770)), fitted);
    }

    void windowsOpenWholeOnTheScreen_data()
    {
        QTest::addColumn<QSize>("contentSize");
        QTest::addColumn<QSize>("minimumSize");
        QTest::addColumn<QRect>("saved");
        QTest::newRow("main window, default") << QSize(860, 760) << QSize(620, 480) << QRect();
        QTest::newRow("player window, default") << QSize(1180, 820) << QSize(700, 500) << QRect();
        QTest::newRow("main window, saved on a larger screen")
            << QSize(860, 760) << QSize(620, 480) << QRect(1500, 900, 1400, 1000);
        QTest::newRow("admin window, saved above the screen")
            << QSize(1180, 820) << QSize(700, 500) << QRect(100, -300, 900, 700);
    }

    void windowsOpenWholeOnTheScreen()
    {
        QFETCH(QSize, contentSize);
        QFETCH(QSize, minimumSize);
        QFETCH(QRect, saved);
        const QString key = QStringLiteral("TelvanePage-test");
        QSettings store(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
        // Removed for every row, so a default row, whose null QRect is not valid, starts without a
        // frame left by an earlier row or run.
        store.remove(key);
        if (saved.isValid()) {
            // A widget that is never shown serves to encode the rectangle in Qt's own saveGeometry
            // format.
            QWidget earlier;
            earlier.setGeometry(saved);
            store.setValue(key, earlier.saveGeometry());
        }
        store.sync();

        QWidget window;
        window.setMinimumSize(minimumSize);
        WindowFrames::placeWindow(&window, contentSize, key);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Bounds the frame both ways: it must lie inside this area, yet be no narrower than the
        // smaller of the requested width and half the area's, so qMin(860, 640) = 640 when 1280 is
        // available.
        const QRect available = window.screen()->availableGeometry();
        // Decorations come from the window manager: wait until it has framed the window.
        QTRY_VERIFY(!window.windowHandle()->frameMargins().isNull());
        // Retried, since the window manager may move or resize the window after framing it.
        QTRY_VERIFY2(available.contains(window.frameGeometry()),
                     qPrintable(QStringLiteral("frame %1,%2 %3×%4 on %5×%6")
                                    .arg(window.frameGeometry().x())
                                    .arg(window.frameGeometry().y())
                                    .arg(window.frameGeometry().width())
                                    .arg(window.frameGeometry().height())
                                    .arg(available.width())
                                    .arg(available.height())));
        // The window uses the room it has rather than shrinking to nothing.
        QVERIFY(window.frameGeometry().width() >= qMin(contentSize.width(), available.width() / 2));
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_ScreenFit.moc"
