/*
 * Turns a symbol name into a QIcon by looking it up in a fixed table and then choosing between the
 * desktop theme's icon and a bundled SVG. Icons that must take a given colour go through a custom
 * icon engine, which draws the shape first and then replaces its colour while keeping its
 * transparency. A name that is not in the table ends as a null QIcon.
 */
#include "screens/widgets/SymbolIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace telvane::SymbolIcons {

namespace {

// The bundled drawing's path follows from the symbol: "globe" gives ":/symbols/globe.svg", so a
// new row needs a resource of that name.
Entry make(const char* symbol, const char* themeName)
{
    const QString name = QString::fromLatin1(symbol);
    return {name, QString::fromLatin1(themeName), QStringLiteral(":/symbols/%1.svg").arg(name)};
}

// SourceIn keeps the pixmap's alpha and takes the colour from the fill, so transparent pixels stay
// transparent and soft edges stay soft. The pixmap must already hold the shape.
void tint(QPixmap& pixmap, const QColor& colour)
{
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
}

// Draws an icon at whatever size it is asked for, from a source icon or a bundled SVG, as a
// silhouette in one colour. Rendering at the requested size keeps the bundled drawings sharp.
class SilhouetteEngine : public QIconEngine
{
public:
    SilhouetteEngine(QIcon source, QString svg, QColor colour)
        : m_source(std::move(source)), m_svg(std::move(svg)), m_colour(colour)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rectangle is in logical units, so it is scaled up to device pixels: 28 by 28 at a
        // ratio of 1.5 renders 42 by 42 and is drawn back into 28 by 28.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = render(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The size is used as pixels as it stands; unlike paint, no ratio is applied here.
        return render(size, mode, state);
    }

    QIconEngine* clone() const override { return new SilhouetteEngine(m_source, m_svg, m_colour); }

private:
    QPixmap render(const QSize& size, QIcon::Mode mode, QIcon::State state) const
    {
        QPixmap image(size);
        image.fill(Qt::transparent);
        if (!m_source.isNull()) {
            QPainter painter(&image);
            // The source is painted as Normal even for a disabled icon, because the fading is done
            // below; otherwise the theme's own disabled look would be added to it.
            m_source.paint(&painter, image.rect(), Qt::AlignCenter, QIcon::Normal, state);
        } else {
            QSvgRenderer renderer(m_svg);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        QColor colour = m_colour;
        // An opaque colour drops to an alpha of 0.4, a half-transparent one to 0.2.
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.4);
        tint(image, colour);
        return image;
    }

    QIcon m_source;
    QString m_svg;
    QColor m_colour;
};

} // namespace

const QList<Entry>& table()
{
    // Built on the first call and kept, so the returned reference stays valid. Two symbols may
    // share a theme name, as the two external drives do; only their bundled drawings differ.
    static const QList<Entry> entries = {
        make("folder.fill", "folder"),
        make("folder.badge.plus", "folder-new"),
        make("globe", "network-workgroup"),
        make("externaldrive.fill", "drive-removable-media"),
        make("externaldrive.badge.questionmark", "drive-removable-media"),
        make("internaldrive.fill", "drive-harddisk"),
        make("server.rack", "network-server"),
        make("lock.fill", "changes-prevent"),
        make("checkmark.circle.fill", "emblem-ok"),
        make("xmark.circle.fill", "dialog-error"),
        make("exclamationmark.triangle.fill", "dialog-warning"),
        make("minus.circle", "list-remove"),
        make("pause.circle", "media-playback-pause"),
        make("chevron.right", "go-next"),
        make("antenna.radiowaves.left.and.right", "network-wireless"),
    };
    return entries;
}

Entry entry(const QString& symbol)
{
    for (const Entry& candidate : table()) {
        if (candidate.symbol == symbol)
            return candidate;
    }
    return {};
}

QIcon icon(const QString& symbol, const QColor& colour)
{
    const Entry found = entry(symbol);
    if (found.symbol.isEmpty())
        return {};
    // A theme icon is returned as it is, and `colour` has no effect on it.
    if (QIcon::hasThemeIcon(found.themeName))
        return QIcon::fromTheme(found.themeName);
    return bundledIcon(symbol, colour);
}

QIcon tintedIcon(const QString& symbol, const QColor& colour)
{
    const Entry found = entry(symbol);
    if (found.symbol.isEmpty())
        return {};
    // Stays null when the theme lacks the icon, which makes the engine render the SVG instead.
    QIcon source;
    if (QIcon::hasThemeIcon(found.themeName))
        source = QIcon::fromTheme(found.themeName);
    return QIcon(new SilhouetteEngine(source, found.fallback, colour));
}

QIcon bundledIcon(const QString& symbol, const QColor& colour)
{
    const Entry found = entry(symbol);
    if (found.symbol.isEmpty())
        return {};
    return QIcon(new SilhouetteEngine(QIcon(), found.fallback, colour));
}

} // namespace telvane::SymbolIcons
