/*
 * Checks the way from the station's state to what the tray shows. A table of states runs through
 * TrayLook::compute, which settles the shape, the attention mark, the icon name and the tool tip.
 * The pixel tests fill in a TrayLook by hand instead, so that a shape can be drawn with or without
 * its mark, and read pixels back from what TrayIconView::drawnIcon gives. One more test counts how
 * often a named icon calls its drawing function, and the last lays the icons out on two panel
 * colours and measures them.
 */
#include "app/NamedTrayIcon.h"
#include "app/TrayIconView.h"
#include "app/TrayLook.h"
#include "screens/widgets/Contrast.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTest>

using namespace telvane;

namespace {

using Server = MenuModel::Server;
using Shape = TrayLook::Shape;

// Builds the state of a station that has its folder set up, so a row names only what differs. The
// defaults stand for a connected folder that is not a network share.
MenuModel::State state(Server server, bool folderOnline = true, bool share = false)
{
    MenuModel::State s;
    s.server = server;
    s.mediaRoot = QStringLiteral("/srv/Films");
    s.hasMediaRoot = true;
    s.folderName = QStringLiteral("Films");
    s.folderOnline = folderOnline;
    s.hasRemountURL = share;
    // The message is filled in for a failed server alone; the other rows keep the default one.
    if (server == Server::failed)
        s.failureMessage = QStringLiteral("Server keeps crashing: boom. See the log.");
    return s;
}

// The pixmap becomes Format_ARGB32, which is not premultiplied, so a half transparent pixel still
// reads as its own colour and the tests can compare colour and alpha apart.
QImage drawn(Shape shape, bool attention, const QColor& foreground, int size = 32)
{
    TrayLook look;
    look.shape = shape;
    look.attention = attention;
    return TrayIconView::drawnIcon(look, foreground)
        .pixmap(size, size)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// What the tray icon says about the station, and the icons it draws for it.
class TestTrayLook : public QObject
{
    Q_OBJECT

private slots:
    void looks_data()
    {
        QTest::addColumn<MenuModel::State>("state");
        // The shape travels as an int, and looks() casts the computed shape the same way before
        // comparing.
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("attention");
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<QString>("toolTip");

        // Left at its defaults, unlike the states from state(): without a folder the tool tip asks
        // for setup, and the icon is off but needs no attention.
        MenuModel::State notSetUp;
        QTest::newRow("not set up")
            << notSetUp << int(Shape::off) << false << "telvane-tray-off-symbolic"
            << "Telvane Server\nNot set up yet";
        QTest::newRow("stopped") << state(Server::stopped) << int(Shape::off) << false
                                 << "telvane-tray-off-symbolic"
                                 << "Telvane Server\nStopped";
        QTest::newRow("starting") << state(Server::starting) << int(Shape::starting) << false
                                  << "telvane-tray-starting-symbolic"
                                  << "Telvane Server\nStarting…";
        QTest::newRow("on the air") << state(Server::running) << int(Shape::onAir) << false
                                    << "telvane-tray-on-air-symbolic"
                                    << "Telvane Server\nOn the air — /srv/Films";
        // Giving up has no shape of its own: it is the off shape with the attention mark, and the
        // failure message takes the place of the status line.
        QTest::newRow("gave up") << state(Server::failed) << int(Shape::off) << true
                                 << "telvane-tray-off-attention-symbolic"
                                 << "Telvane Server\nServer keeps crashing: boom. See the log.";
        // An offline folder leaves the server's shape alone and adds the mark and a third line.
        // With hasRemountURL unset that line asks about the drive; the next row sets it and gets
        // the network share wording.
        QTest::newRow("on the air, drive offline")
            << state(Server::running, false) << int(Shape::onAir) << true
            << "telvane-tray-on-air-attention-symbolic"
            << "Telvane Server\nOn the air — /srv/Films\nVideo folder “Films” is offline: is the "
               "drive plugged in?";
        QTest::newRow("stopped, share offline")
            << state(Server::stopped, false, true) << int(Shape::off) << true
            << "telvane-tray-off-attention-symbolic"
            << "Telvane Server\nStopped\nVideo folder “Films” is offline: its network share "
               "isn't connected";
    }

    void looks()
    {
        QFETCH(MenuModel::State, state);
        QFETCH(int, shape);
        QFETCH(bool, attention);
        QFETCH(QString, iconName);
        QFETCH(QString, toolTip);
        const TrayLook look = TrayLook::compute(state);
        QCOMPARE(int(look.shape), shape);
        QCOMPARE(look.attention, attention);
        QCOMPARE(look.iconName(), iconName);
        QCOMPARE(look.toolTip, toolTip);
    }

    // The drawn icons tell the states apart and take the colour they are drawn in.
    void aNamedIconIsDrawnOnlyWhenAskedAndOnce()
    {
        // Counts the calls of the drawing function, which must wait until a size or a picture is
        // asked for.
        int drawn = 0;
        const QIcon icon = namedTrayIcon(QStringLiteral("telvane-tray-on-air-symbolic"), [&] {
            ++drawn;
            return TrayIconView::drawnIcon(TrayLook::compute({}), Qt::black);
        });
        // Copied before anything is drawn: the copy is asked for its sizes and the original for a
        // picture, and together they may draw only once.
        const QIcon copy = icon;
        QCOMPARE(icon.name(), QStringLiteral("telvane-tray-on-air-symbolic"));
        QVERIFY(!icon.isNull());
        QCOMPARE(drawn, 0);
        QVERIFY(!copy.availableSizes().isEmpty());
        const QImage picture = icon.pixmap(22, 22).toImage();
        QCOMPARE(drawn, 1);
        QCOMPARE(picture.size(), QSize(22, 22));
        // The size alone would also fit an empty picture, so the loops look for one pixel with
        // some alpha and stop at the first.
        bool inked = false;
        for (int y = 0; y < picture.height() && !inked; ++y)
            for (int x = 0; x < picture.width() && !inked; ++x)
                inked = qAlpha(picture.pixel(x, y)) > 0;
        QVERIFY2(inked, "the drawn picture is blank");
    }

    void drawnIconsTellTheStatesApart()
    {
        const QColor ink(0x20, 0x20, 0x20);
        // At 32 pixels the 16-unit drawing sits 2 pixels in (for the halo), 1.75 pixels a unit:
        // a point on the screen's face clear of the play mark, one on the outline, one on the
        // badge.
        const QPoint face(11, 14);
        // The scale is (32 - 2 * 2) / 16 = 1.75, so this point lies at about (1.7, 6.9) in drawing
        // units and the badge point below at about (12.6, 11.4).
        const QPoint outline(5, 14);
        const QPoint badge(24, 22);

        const QImage onAir = drawn(Shape::onAir, false, ink);
        QCOMPARE(onAir.pixelColor(face).alpha(), 255);
        // QColor::rgb() leaves the alpha out, which is why the line above checks it separately.
        QCOMPARE(onAir.pixelColor(face).rgb(), ink.rgb());

        const QImage starting = drawn(Shape::starting, false, ink);
        // Dimmed: the ink shows through at part strength, over its light halo.
        const int dimmed = starting.pixelColor(face).lightness();
        // The ink's lightness is 32, so the pixel must lie between 92 and 230. Thinned ink over
        // nothing would still read as 32 here; only the light halo beneath lifts it.
        QVERIFY2(dimmed > ink.lightness() + 60 && dimmed < 230,
                 qPrintable(QString::number(dimmed)));

        // The stopped icon is hollow: nothing covers the face, not even the halo, while the
        // outline keeps its full strength.
        const QImage off = drawn(Shape::off, false, ink);
        QCOMPARE(off.pixelColor(face).alpha(), 0);
        QCOMPARE(off.pixelColor(outline).alpha(), 255);

        for (Shape shape : {Shape::onAir, Shape::starting, Shape::off}) {
            // Checked without the mark too, or a shape that had this colour there anyway would
            // pass.
            QVERIFY(drawn(shape, false, ink).pixelColor(badge).rgb() !=
                    QColor(0xf5, 0x79, 0x00).rgb());
            const QColor mark = drawn(shape, true, ink).pixelColor(badge);
            QCOMPARE(mark.rgb(), QColor(0xf5, 0x79, 0x00).rgb());
        }

        // A second colour proves that the drawing follows the foreground it is given.
        const QImage light = drawn(Shape::onAir, false, Qt::white);
        QCOMPARE(light.pixelColor(face).rgb(), QColor(Qt::white).rgb());
    }

    // A sheet of every icon on a light and a dark panel, drawn as the tray would draw them: in
    // the panel's text colour. An icon at full strength reaches that colour's own contrast with
    // its panel, halo and all; the starting icon is dimmed, fainter than the others but apart
    // from the panel; and no two icons of a panel look the same.
    void sheetOnLightAndDarkPanels()
    {
        const QList<QPair<QColor, QColor>> panels{
            {QColor(0xf6, 0xf5, 0xf4), QColor(0x24, 0x1f, 0x31)},
            {QColor(0x24, 0x24, 0x24), QColor(0xee, 0xee, 0xee)}};
        // 248 by 88 pixels. A new QImage starts with undefined pixels, and the two fills of 44
        // rows below cover all 88.
        QImage sheet(6 * 40 + 8, 2 * 40 + 8, QImage::Format_ARGB32);
        QPainter painter(&sheet);
        struct Cell
        {
            QRect rect;
            Shape shape;
            QColor panel;
            QColor ink;
        };
        QList<Cell> cells;
        int row = 0;
        for (const auto& [panel, ink] : panels) {
            painter.fillRect(0, row * 44, sheet.width(), 44, panel);
            int column = 0;
            for (bool attention : {false, true})
                for (Shape shape : {Shape::onAir, Shape::starting, Shape::off}) {
                    TrayLook look;
                    look.shape = shape;
                    look.attention = attention;
                    // Columns start at 8, 48 and so on up to 208, rows at 6 and 50, so a strip of
                    // bare panel surrounds each icon.
                    const QRect rect(8 + column++ * 40, 6 + row * 44, 32, 32);
                    painter.drawPixmap(rect.topLeft(),
                                       TrayIconView::drawnIcon(look, ink).pixmap(32, 32));
                    cells.append({rect, shape, panel, ink});
                }
            ++row;
        }
        painter.end();
        // The picture stays in the temporary folder for a look by eye, and the next run writes
        // over it.
        const QString out = QDir::tempPath() + QStringLiteral("/telvane-tray-icons.png");
        QVERIFY(sheet.save(out));
        qInfo("tray icon sheet: %s", qPrintable(out));

        for (qsizetype i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            // Six icons a panel: i = 7 is icon 2 of the second panel.
            const QString where = QStringLiteral("icon %1 of the %2 panel")
                                      .arg(i % 6 + 1)
                                      .arg(cell.panel.lightness() > 128 ? "light" : "dark");
            double strongest = 1;
            // QRect's bottom() and right() are the last pixels inside, hence <= in both loops.
            for (int y = cell.rect.top(); y <= cell.rect.bottom(); ++y)
                for (int x = cell.rect.left(); x <= cell.rect.right(); ++x)
                    strongest =
                        qMax(strongest, Contrast::ratio(sheet.pixelColor(x, y), cell.panel));
            const double ink = Contrast::ratio(cell.ink, cell.panel);
            const QString figures = QStringLiteral("%1: %2:1, the ink %3:1")
                                        .arg(where)
                                        .arg(strongest, 0, 'f', 2)
                                        .arg(ink, 0, 'f', 2);
            // With an ink of 14:1, the starting icon must reach 2 but stay under 7, and the others
            // must reach 13.3. The margin of 5% leaves room for smoothed edges.
            if (cell.shape == Shape::starting)
                QVERIFY2(strongest >= 2 && strongest < ink / 2, qPrintable(figures));
            else
                QVERIFY2(strongest >= ink * 0.95, qPrintable(figures));
            // Compares with the earlier icons of the same panel only: for i = 8 the loop starts at
            // 8 - 2 = 6 and takes 6 and 7.
            for (qsizetype j = i - i % 6; j < i; ++j)
                QVERIFY2(sheet.copy(cells[j].rect) != sheet.copy(cell.rect),
                         qPrintable(where + QStringLiteral(" looks like icon %1").arg(j % 6 + 1)));
        }
    }
};

// QPixmap needs a GUI application, which this macro sets up before the tests run.
QTEST_MAIN(TestTrayLook)
#include "tst_TrayLook.moc"
