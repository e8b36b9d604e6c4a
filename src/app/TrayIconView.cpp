/*
 * Turns the state the menu reads into the tray icon's picture and tool tip. Settings signals, the
 * followed station's status and palette changes all lead to one redraw, which computes a look and
 * compares it with the last one, so unchanged looks cost nothing. The picture comes by name from
 * the icon theme or is painted from a bundled SVG at several sizes.
 */
#include "app/TrayIconView.h"

#include "app/MenuView.h"
#include "app/NamedTrayIcon.h"
#include "settings/AppSettings.h"
#include "supervision/Station.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

namespace telvane {

namespace {
// The bundled icons are drawn in the symbolic icons' grey; the drawn copies take the panel's
// text colour in its place.
constexpr QLatin1String kSymbolicGrey("#bebebe");
} // namespace

TrayIconView::TrayIconView(QSystemTrayIcon& tray, AppSettings& settings, bool namedIcons,
                           QObject* parent)
    : QObject(parent), m_tray(tray), m_settings(settings), m_namedIcons(namedIcons)
{
    for (auto signal : {&AppSettings::mediaRootChanged, &AppSettings::folderOnlineChanged,
                        &AppSettings::remountURLChanged})
        connect(&m_settings, signal, this, &TrayIconView::redraw);
    qApp->installEventFilter(this);
    redraw();
}

// Until this runs the look is computed with a null station. The redraw at the end is needed
// because the station may have changed status before the connection existed.
void TrayIconView::follow(Station& server)
{
    m_server = &server;
    connect(m_server, &Station::statusChanged, this, &TrayIconView::redraw);
    redraw();
}

// Gives a null icon when no bundled file has the look's name. The colour is swapped in the SVG's
// text before parsing, so only shapes written in exactly that grey follow the foreground; its
// alpha is dropped.
QIcon TrayIconView::drawnIcon(const TrayLook& look, const QColor& foreground)
{
    QFile file(QStringLiteral(":/icons/status/%1.svg").arg(look.iconName()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace(QByteArray(kSymbolicGrey.data(), kSymbolicGrey.size()),
                foreground.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // The panel's own colour is unknown to an XEmbed icon: a thin halo in the opposite
    // lightness keeps the shape readable on a panel that does not follow the palette.
    const QColor halo = foreground.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        // The inset leaves room for the halo, which reaches just as far: 1 pixel at 16, 22 and 24,
        // 3 at 48, where the glyph is drawn 42 pixels wide.
        const int margin = std::max(1, size / 16);
        QImage glyph(size, size, QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        QPainter glyphPainter(&glyph);
        renderer.render(&glyphPainter,
                        QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        glyphPainter.end();

        QImage shadow = glyph;
        QPainter tint(&shadow);
        // SourceIn keeps the glyph's alpha and replaces its colour, which makes a silhouette in
        // the halo's colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shadow.rect(), halo);
        tint.end();

        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Stamps the silhouette at the eight offsets around the centre, for instance -3, 0 and 3
        // each way at size 48; the glyph goes on top afterwards.
        for (int dx = -margin; dx <= margin; dx += margin)
            for (int dy = -margin; dy <= margin; dy += margin)
                if (dx || dy)
                    painter.drawImage(dx, dy, shadow);
        painter.drawImage(0, 0, glyph);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QIcon TrayIconView::iconFor(const TrayLook& look, bool named)
{
    const QColor foreground = QGuiApplication::palette().color(QPalette::WindowText);
    if (named && trayIconInstalled(look.iconName()))
        return namedTrayIcon(look.iconName(),
                             [look, foreground] { return drawnIcon(look, foreground); });
    return drawnIcon(look, foreground);
}

bool TrayIconView::eventFilter(QObject* watched, QEvent* event)
{
    // A switch between a light and a dark theme changes the colour the icon is drawn in.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        // The look itself is the same after a theme switch, so without this reset redraw would
        // return early and keep the old colour.
        m_drawn = false;
        redraw();
    }
    return QObject::eventFilter(watched, event);
}

void TrayIconView::redraw()
{
    const TrayLook look = TrayLook::compute(MenuView::stateOf(m_settings, m_server));
    if (m_drawn && look == m_look)
        return;
    // Must be worked out before m_look is overwritten. When only the tool tip differs, the picture
    // is neither painted nor set again.
    const bool iconChanged = !m_drawn || look.iconName() != m_look.iconName();
    m_look = look;
    m_drawn = true;
    if (iconChanged)
        m_tray.setIcon(iconFor(m_look, m_namedIcons));
    m_tray.setToolTip(m_look.toolTip);
}

} // namespace telvane
