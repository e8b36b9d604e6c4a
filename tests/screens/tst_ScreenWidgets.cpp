/*
 * Checks the small widgets, symbols and colours of the screens by drawing them and looking at the
 * result: pixels of grabbed images, palette colours and contrast ratios. inkOf measures how much
 * of an icon is drawn and in which colour, and labelWithText finds a label inside a widget by its
 * exact text. Tests with a partner ending in _data run once for each row that partner adds, mostly
 * one for the light and one for the dark theme. The application's style and icon theme are shared
 * by the tests: initTestCase sets the style first, and the focus ring test replaces it for those
 * that run after it.
 */
#include "screens/ScreenPalettes.h"
#include "screens/widgets/AddTile.h"
#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/Contrast.h"
#include "screens/widgets/ElidedLabel.h"
#include "screens/widgets/ScreenStyle.h"
#include "screens/widgets/SourceCard.h"
#include "screens/widgets/StatusColors.h"
#include "screens/widgets/StatusDot.h"
#include "screens/widgets/SymbolIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace telvane;
using namespace telvane::test;

namespace {

// The share of the image's pixels that are not transparent, and whether all of those are `colour`.
struct Ink
{
    // Between 0 and 1, counted over the whole image and not over the drawn part.
    double coverage = 0;
    // Starts as true and stays so when nothing is drawn at all, so it proves something only
    // together with a check of the coverage.
    bool allInColour = true;
};

// Counts the nearly opaque pixels and compares each of them with `colour`, channel by channel.
Ink inkOf(const QImage& image, const QColor& colour)
{
    Ink ink;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Soft edges are partly transparent and are left out, both from the count and from the
            // colour check. An alpha of 199 is skipped, 200 is counted.
            if (pixel.alpha() < 200)
                continue;
            ++inked;
            // A difference of up to 2 in a channel is let through, since drawing with transparency
            // can round a value. For a red of 255, 253 still passes and 252 does not.
            if (qAbs(pixel.red() - colour.red()) > 2 || qAbs(pixel.green() - colour.green()) > 2 ||
                qAbs(pixel.blue() - colour.blue()) > 2)
                ink.allInColour = false;
        }
    }
    // The cast keeps the division from being done in whole numbers, which would give 0 for any
    // image not fully covered. An image of no size gives 0/0, which is not a number, and then a
    // "greater than" check on it fails.
    ink.coverage = double(inked) / (image.width() * image.height());
    return ink;
}

// Looks through children at all depths and returns the first label whose text is exactly the same,
// or null. The widget tree keeps ownership of the label.
QLabel* labelWithText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

class ScreenWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. A fixed style keeps the drawing from
    // depending on the desktop the tests run on.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // Every symbol the screens name, and each must have a drawing of its own bundled.
    void everySymbolHasABundledDrawing_data()
    {
        QTest::addColumn<QString>("symbol");
        // The symbol is also the row's name, so a failure says which drawing is at fault. A symbol
        // the screens start to use has to be added to this list by hand.
        for (const char* symbol :
             {"folder.fill", "globe", "folder.badge.plus", "externaldrive.fill",
              "externaldrive.badge.questionmark", "internaldrive.fill", "server.rack", "lock.fill",
              "checkmark.circle.fill", "xmark.circle.fill", "exclamationmark.triangle.fill",
              "minus.circle", "pause.circle", "chevron.right", "antenna.radiowaves.left.and.right"})
            QTest::newRow(symbol) << QString::fromLatin1(symbol);
    }
    void everySymbolHasABundledDrawing()
    {
        QFETCH(QString, symbol);
        const SymbolIcons::Entry entry = SymbolIcons::entry(symbol);
        // An unknown symbol gives an entry with an empty name, so this comparison also proves that
        // the table has the symbol.
        QCOMPARE(entry.symbol, symbol);
        QVERIFY(!entry.themeName.isEmpty());
        const QColor green = StatusColors::green(lightPalette());
        // The bundled drawing is asked for directly, so an icon from the desktop's theme can't
        // stand in for a missing one.
        const QImage drawn = SymbolIcons::bundledIcon(symbol, green).pixmap(32, 32).toImage();
        const Ink ink = inkOf(drawn, green);
        // A missing or unreadable SVG draws nothing; a drawing is a real shape in the one colour.
        QVERIFY2(ink.coverage > 0.05, qPrintable(QString::number(ink.coverage)));
        QVERIFY(ink.allInColour);
    }

    void unknownSymbolHasNoIcon()
    {
        // An unknown name gives an empty entry and a null icon, not a substitute picture, so a
        // caller can tell.
        QVERIFY(SymbolIcons::entry(QStringLiteral("no.such.symbol")).symbol.isEmpty());
        QVERIFY(SymbolIcons::icon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    }

    // With a theme the desktop's icon is used; without one, the bundled drawing.
    void themeIconFirstThenBundled()
    {
        // The icon theme belongs to the whole application, so the name in force is kept to be put
        // back at the end.
        const QString before = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        if (!QIcon::hasThemeIcon(QStringLiteral("folder")))
            QSKIP("the Adwaita icon theme is not installed");
        // An icon that comes from a theme carries its name there, which tells it from one drawn
        // out of the bundled files.
        QCOMPARE(SymbolIcons::icon(QStringLiteral("folder.fill"), Qt::red).name(),
                 QStringLiteral("folder"));
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        // Qt also searches the fallback theme when the current one lacks an icon, so that has to
        // lead nowhere as well before the bundled drawing is reached.
        QIcon::setFallbackThemeName(QStringLiteral("no-such-theme"));
        const QImage bundled =
            SymbolIcons::icon(QStringLiteral("folder.fill"), Qt::red).pixmap(24, 24).toImage();
        QVERIFY(inkOf(bundled, Qt::red).allInColour);
        // The colour check alone would pass on an empty picture. At 24 by 24 there are 576 pixels,
        // so more than 172 of them must be solid.
        QVERIFY(inkOf(bundled, Qt::red).coverage > 0.3);
        QIcon::setThemeName(before);
    }

    void sourceCardShowsItsFields()
    {
        SourceCard card;
        card.addButton(QStringLiteral("Open"), ButtonRole::prominent);
        card.addButton(QStringLiteral("Remove"), ButtonRole::destructive);
        // The values follow the order of the struct's fields. The last two are the statistics,
        // which may be absent, and whether the status is a problem.
        SourceCard::Content content{QStringLiteral("folder.fill"),
                                    QStringLiteral("Movies"),
                                    QStringLiteral("Folder on this computer"),
                                    QStringLiteral("/srv/videos/Movies"),
                                    QStringLiteral("Connected"),
                                    QStringLiteral("3 videos · 1 channel"),
                                    false};
        card.setContent(content);
        card.resize(600, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(labelWithText(&card, QStringLiteral("Movies")));
        // The card puts "· " before the statistics itself; the content was given without it.
        QVERIFY(labelWithText(&card, QStringLiteral("· 3 videos · 1 channel"))->isVisible());
        // The full text is compared because the text on screen may be shortened to fit the card.
        QCOMPARE(card.findChild<ElidedLabel*>()->fullText(), QStringLiteral("/srv/videos/Movies"));
        // The pointer is kept past the second setContent below, so the test also relies on the
        // card updating this label and not replacing it.
        auto* status =
            static_cast<CaptionLabel*>(labelWithText(&card, QStringLiteral("Connected")));
        QVERIFY(status->palette().color(QPalette::WindowText) !=
                StatusColors::orange(card.palette()));

        // Goes from a healthy source with statistics to a problem without them, to see that
        // nothing of the first state stays visible.
        content.stats.reset();
        content.status = QStringLiteral("Offline: is the drive plugged in?");
        content.statusIsProblem = true;
        card.setContent(content);
        // A label that is hidden may keep its old text, so what counts is that no visible one
        // begins with the dot.
        for (const QLabel* label : card.findChildren<QLabel*>())
            QVERIFY(!label->isVisible() || !label->text().startsWith(QStringLiteral("·")));
        QCOMPARE(status->text(), content.status);
        QCOMPARE(status->palette().color(QPalette::WindowText),
                 StatusColors::orange(card.palette()));
        // setContent leaves the buttons alone.
        QCOMPARE(card.findChildren<QPushButton*>().size(), 2);
    }

    void elidedLocationKeepsBothEnds()
    {
        ElidedLabel label;
        const QString path = QStringLiteral("/media/someone/Big Drive/Videos/Series/Season 01/x");
        label.setFullText(path);
        // Half the width the path needs, measured in the label's own font, forces shortening
        // whatever font is installed.
        label.resize(label.fontMetrics().horizontalAdvance(path) / 2, 20);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // U+2026 is the single ellipsis character. With the two checks after it, it shows that the
        // cut is in the middle and that both ends of the path remain.
        QVERIFY(label.text().contains(QChar(0x2026)));
        QVERIFY(label.text().startsWith(QStringLiteral("/media")));
        QVERIFY(label.text().endsWith(QStringLiteral("/x")));
        QCOMPARE(label.toolTip(), path);
        // Twenty pixels more than the text needs, so the whole path must come back. The comparison
        // is repeated for a while because the new size may reach the label a little later.
        label.resize(label.fontMetrics().horizontalAdvance(path) + 20, 20);
        QTRY_COMPARE(label.text(), path);
    }

    // A click anywhere on the tile, also on its texts, is the tile's click.
    void addTileIsOneClickTarget()
    {
        AddTile tile(QStringLiteral("globe"), QStringLiteral("Connect Web Server"),
                     QStringLiteral("A library you keep on your own website, over FTP."));
        // The tile's height depends on its width, as its text wraps, so it is asked for at the
        // width in use.
        tile.resize(340, tile.heightForWidth(340));
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy clicked(&tile, &QAbstractButton::clicked);
        QWidget* detail = labelWithText(&tile, tile.detail());
        // Aimed at the middle of the detail text, a child widget, while the click is expected from
        // the tile. The second click lands near the tile's corner, away from the texts.
        QTest::mouseClick(detail, Qt::LeftButton, {}, detail->rect().center());
        QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(5, 5));
        // Two presses give exactly two signals, so neither is lost or counted twice.
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(tile.accessibleName(), QStringLiteral("Connect Web Server"));
        // The detail wraps instead of widening the tile.
        QVERIFY(detail->height() > detail->fontMetrics().height() * 1.5);
    }

    // The secondary colour lies between the text and the window, and follows a theme change.
    void captionFollowsThePalette()
    {
        QWidget holder;
        // The caption is given no palette here; it has to take its colours from its parent, which
        // is what the test changes.
        holder.setPalette(lightPalette());
        auto* caption =
            new CaptionLabel(QStringLiteral("Stopped"), CaptionLabel::Size::caption, &holder);
        // Kept as a copy, since the same label has another colour after the holder's palette
        // changes.
        const QColor light = caption->palette().color(QPalette::WindowText);
        holder.setPalette(darkPalette());
        const QColor dark = caption->palette().color(QPalette::WindowText);
        // On the light theme the order from dark to light is text, caption, window; on the dark
        // theme it is the reverse, so the comparisons below turn round.
        QVERIFY(light.lightness() < lightPalette().color(QPalette::Window).lightness());
        QVERIFY(light.lightness() > lightPalette().color(QPalette::WindowText).lightness());
        QVERIFY(dark.lightness() > darkPalette().color(QPalette::Window).lightness());
        QVERIFY(dark.lightness() < darkPalette().color(QPalette::WindowText).lightness());
        // A colour set by hand has to outlast a theme change. It is set while the holder is dark,
        // and the palette is then switched, which would bring back the secondary colour if the
        // label simply recomputed it.
        caption->setColor(StatusColors::orange(lightPalette()));
        holder.setPalette(lightPalette());
        QCOMPARE(caption->palette().color(QPalette::WindowText),
                 StatusColors::orange(lightPalette()));
    }

    // The four meaning colours and the secondary colour as text, in each theme's tone: on the
    // window and on a card, at 4.5:1 at least.
    void statusColoursReadInBothThemes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void statusColoursReadInBothThemes()
    {
        QFETCH(QString, theme);
        const QPalette palette = paletteNamed(theme);
        const QColor window = palette.color(QPalette::Window);
        const QColor text = palette.color(QPalette::WindowText);
        // Mixes a share of the text colour into the window colour, one channel at a time. With a
        // white window, black text and a share of 0.06, each channel is 1 × 0.94 + 0 × 0.06 =
        // 0.94, a light grey.
        const auto tint = [&](double share) {
            return QColor::fromRgbF(window.redF() * (1 - share) + text.redF() * share,
                                    window.greenF() * (1 - share) + text.greenF() * share,
                                    window.blueF() * (1 - share) + text.blueF() * share);
        };
        const struct
        {
            const char* name;
            QColor colour;
        } colours[] = {{"green", StatusColors::green(palette)},
                       {"yellow", StatusColors::yellow(palette)},
                       {"orange", StatusColors::orange(palette)},
                       {"red", StatusColors::red(palette)},
                       {"secondary", StatusColors::secondary(palette)}};
        // Five colours on two backgrounds make ten checks for a theme. The tint of 0.06 takes the
        // place of a card's fill.
        for (const auto& [name, colour] : colours)
            for (const QColor& under : {window, tint(0.06)})
                QVERIFY2(Contrast::ratio(colour, under) >= Contrast::kText,
                         qPrintable(QStringLiteral("%1 %2 on %3: %4:1")
                                        .arg(QLatin1String(name), colour.name(), under.name())
                                        .arg(Contrast::ratio(colour, under))));
    }

    // The indicators and the prominent button against a desktop accent as light as #70C3F7,
    // which white text reads on at 2:1: every colour drawn from it is moved until it reads.
    void indicatorsReadOnALightAccent_data()
    {
        QTest::addColumn<QPalette>("palette");
        QPalette lightAccent = lightPalette();
        // Just the highlight pair is replaced, so these rows differ from the plain ones in the
        // accent alone.
        lightAccent.setColor(QPalette::Highlight, QColor(0x70, 0xC3, 0xF7));
        lightAccent.setColor(QPalette::HighlightedText, Qt::white);
        QPalette darkAccent = darkPalette();
        darkAccent.setColor(QPalette::Highlight, QColor(0x70, 0xC3, 0xF7));
        darkAccent.setColor(QPalette::HighlightedText, Qt::white);
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark") << darkPalette();
        QTest::newRow("light, light accent") << lightAccent;
        QTest::newRow("dark, light accent") << darkAccent;
    }
    void indicatorsReadOnALightAccent()
    {
        QFETCH(QPalette, palette);
        // Both indicators have to hold on three backgrounds, as a ring or an edge can lie beside
        // the window, a text field or a button.
        for (const QColor& indicator :
             {ScreenStyle::focusColor(palette), ScreenStyle::edgeColor(palette)})
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
                QVERIFY2(Contrast::ratio(indicator, palette.color(role)) >= Contrast::kIndicator,
                         qPrintable(indicator.name() + " on " + palette.color(role).name()));
        QPushButton button(QStringLiteral("Save"));
        // The palette comes before the role, so that the prominent colours are worked out from the
        // accent under test.
        button.setPalette(palette);
        applyButtonRole(&button, ButtonRole::prominent);
        // Read back after the role is applied: the text and fill the button will really use are
        // compared, not the accent they started from.
        const QPalette drawn = button.palette();
        QVERIFY(Contrast::ratio(drawn.color(QPalette::ButtonText), drawn.color(QPalette::Button)) >=
                Contrast::kText);
    }

    // Every control's edge and its focus ring, as drawn: the edge stands out at 3:1 from what is
    // beside it, and the ring, once the focus came by the keyboard, is a band at least two pixels
    // wide round the control, drawn at 3:1 against the window.
    void focusRingsAndEdgesAreSeen_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void focusRingsAndEdgesAreSeen()
    {
        QFETCH(QString, theme);
        // This stays in force after the test, so tests that run later in the same process, such as
        // the screenshots, are drawn in the screens' own style. Run alone, they get Fusion from
        // initTestCase.
        QApplication::setStyle(screenStyle());
        QWidget page;
        page.setPalette(paletteNamed(theme));
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        // The margins and the spacing leave room for the rings. The areas examined below reach 3
        // pixels past a control, so two neighbours take 6 of the 14 pixels between them and don't
        // overlap.
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);
        auto* button = new QPushButton(QStringLiteral("Show Log"));
        auto* prominent = new QPushButton(QStringLiteral("Save"));
        applyButtonRole(prominent, ButtonRole::prominent);
        auto* check = new QCheckBox(QStringLiteral("Use FTPS"));
        auto* field = new QLineEdit(QStringLiteral("ftp.example.org"));
        auto* choice = new QComboBox;
        choice->addItem(QStringLiteral("While serving"));
        auto* port = new QSpinBox;
        port->setRange(0, 65535);
        // The order matters: Tab is expected to visit the controls in this sequence, which is also
        // the order they are added to the page.
        const QList<QWidget*> controls{button, prominent, check, field, choice, port};
        for (QWidget* control : controls) {
            // Makes sure that Tab reaches all of them, whatever a control's own default is.
            control->setFocusPolicy(Qt::StrongFocus);
            // Aligned left, a control keeps its own width instead of being stretched over the
            // column. The layout hands it to the page, which deletes it.
            column->addWidget(control, 0, Qt::AlignLeft);
        }
        page.resize(320, page.sizeHint().height());
        page.show();
        page.activateWindow();
        // An exposed window is not enough here: keyboard focus is given to widgets of the active
        // window.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const QColor window = page.palette().color(QPalette::Window);

        // The edge: the strongest pixel crossing the control's left side, through its middle.
        const QImage unfocused = page.grab().toImage();
        // The prominent button is left out of the edge check and joins again for the ring.
        for (QWidget* control : QList<QWidget*>{button, check, field, choice, port}) {
            QRect edge = control->geometry();
            if (control == check)
                edge.setWidth(edge.height()); // its box
            // 1 is the lowest ratio there is, that of a colour against itself, so a control with
            // no edge at all ends with 1 and fails.
            double strongest = 1;
            // Looks at four columns of pixels; for a control at x = 20 these are 20 to 23. The
            // middle height keeps clear of rounded corners.
            for (int x = edge.left(); x < edge.left() + 4; ++x)
                strongest = qMax(
                    strongest, Contrast::ratio(unfocused.pixelColor(x, edge.center().y()), window));
            QVERIFY2(strongest >= Contrast::kIndicator,
                     qPrintable(QStringLiteral("%1: %2:1")
                                    .arg(QString::fromLatin1(control->metaObject()->className()))
                                    .arg(strongest)));
        }

        // The ring: Tab moves the focus as a keyboard user does.
        page.setFocus();
        for (QWidget* control : controls) {
            // The key goes to the widget that has the focus now, so each round starts where the
            // one before ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Some controls hand the focus to a field inside them, so a focused descendant counts
            // as well.
            QTRY_VERIFY(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()));
            QTest::qWait(20);
            const QImage focused = page.grab().toImage();
            // Widened by 3 pixels on each side, since a ring may be drawn outside the control. For
            // one of 80 by 24 the area is 86 by 30.
            const QRect around = control->geometry().adjusted(-3, -3, 3, 3);
            int changed = 0;
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x)
                    changed +=
                        focused.pixel(x, y) != unfocused.pixel(x, y) &&
                        Contrast::ratio(focused.pixelColor(x, y), window) >= Contrast::kIndicator;
            // For a control of 80 by 24 the limit is 3 × 104 = 312 pixels. A ring one pixel wide
            // has about 208 and fails; one two pixels wide has about 416 and passes.
            const QSize size = control->size();
            // A line one pixel wide round the control would be 2 × (width + height); two deep,
            // well above it. (A field's text may change too: only more.)
            QVERIFY2(changed >= 3 * (size.width() + size.height()),
                     qPrintable(QStringLiteral("%1: %2 pixels changed")
                                    .arg(QString::fromLatin1(control->metaObject()->className()))
                                    .arg(changed)));
        }
        // Taken after the last round, so the picture shows the ring on the number field.
        QVERIFY(page.grab().save(screenshotPath(QStringLiteral("focus-") + theme)));
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void screenshots()
    {
        QFETCH(QString, theme);
        QWidget page;
        page.setPalette(paletteNamed(theme));
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(12);
        auto* statusRow = new QHBoxLayout;
        for (const QColor& colour :
             {StatusColors::green(page.palette()), StatusColors::yellow(page.palette()),
              StatusColors::orange(page.palette()), StatusColors::red(page.palette())}) {
            // Created without a parent; the layout gives it to the page once the row is added to
            // the column.
            auto* dot = new StatusDot;
            dot->setColor(colour);
            statusRow->addWidget(dot);
        }
        statusRow->addWidget(
            new CaptionLabel(QStringLiteral("On the air"), CaptionLabel::Size::body));
        statusRow->addStretch();
        column->addLayout(statusRow);

        auto* folder = new SourceCard;
        // The long path and the absent statistics show the card shortening its location and
        // closing the gap in its status line.
        folder->setContent({QStringLiteral("folder.fill"), QStringLiteral("Movies"),
                            QStringLiteral("Folder on this computer"),
                            QStringLiteral("/media/someone/A Rather Long Drive Name/Videos/Movies"),
                            QStringLiteral("Offline: is the drive plugged in?"), std::nullopt,
                            true});
        // addButton returns the new button, so its state can be set on the spot. This one shows
        // how a disabled prominent button looks.
        folder->addButton(QStringLiteral("Open"), ButtonRole::prominent)->setEnabled(false);
        folder->addButton(QStringLiteral("Show in File Manager"));
        folder->addButton(QStringLiteral("Remove"), ButtonRole::destructive);
        column->addWidget(folder);
        auto* web = new SourceCard;
        web->setContent({QStringLiteral("globe"), QStringLiteral("videos.example.org"),
                         QStringLiteral("Web server"),
                         QStringLiteral("https://videos.example.org/k/…/"),
                         QStringLiteral("Connected"), QStringLiteral("5 channels"), false});
        web->addButton(QStringLiteral("Open"), ButtonRole::prominent);
        column->addWidget(web);
        auto* tiles = new QHBoxLayout;
        tiles->addWidget(new AddTile(QStringLiteral("folder.badge.plus"),
                                     QStringLiteral("Choose Local Folder"),
                                     QStringLiteral("A folder or drive on this computer, set up in "
                                                    "five short steps.")));
        tiles->addWidget(new AddTile(QStringLiteral("globe"), QStringLiteral("Connect Web Server"),
                                     QStringLiteral("A library you keep on your own website, over "
                                                    "FTP.")));
        column->addLayout(tiles);
        auto* symbols = new QHBoxLayout;
        // Goes through the table itself, so a symbol added there turns up in the picture without a
        // change here.
        for (const SymbolIcons::Entry& entry : SymbolIcons::table()) {
            auto* symbol = new QLabel;
            // A pixmap keeps the colour it was drawn in, so it is made with the text colour of
            // this page's theme.
            symbol->setPixmap(
                SymbolIcons::bundledIcon(entry.symbol, page.palette().color(QPalette::WindowText))
                    .pixmap(20, 20));
            symbols->addWidget(symbol);
        }
        symbols->addStretch();
        column->addLayout(symbols);
        page.resize(720, page.sizeHint().height());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // One grab serves both purposes: it is saved as the screenshot, and the card's fill is
        // sampled from it below.
        const QImage shot = page.grab().toImage();
        QVERIFY(shot.save(screenshotPath(QStringLiteral("widgets-") + theme)));

        // The card's fill is a faint tint of the window, lighter or darker as the theme goes.
        const QColor window = page.palette().color(QPalette::Window);
        // The card lies directly in the page, so its geometry is already in the picture's
        // coordinates. The point is 8 pixels in from the left and 30 down, past the corner and the
        // edge.
        const QColor cardFill = shot.pixelColor(folder->geometry().topLeft() + QPoint(8, 30));
        QVERIFY(cardFill != window);
        // Lightness runs from 0 to 255. With a window at 240 the fill may be as dark as 201, but
        // it has to differ from the window.
        QVERIFY(qAbs(cardFill.lightness() - window.lightness()) < 40);
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the tests of the class.
QTEST_MAIN(ScreenWidgetsTest)
#include "tst_ScreenWidgets.moc"
