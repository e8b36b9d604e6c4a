/*
 * Paints a tinted, outlined tile and leaves its symbol and texts to child labels that let the
 * mouse through. Tint and outline are read from the palette and the button's state at each paint,
 * but the symbol is a pixmap coloured in advance, so updateIcon has to run once at construction
 * and again when the palette changes.
 */
#include "screens/widgets/AddTile.h"

#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/ScreenStyle.h"
#include "screens/widgets/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace telvane {

namespace {

constexpr int iconColumn = 30;
constexpr int symbolSize = 24;
constexpr int radius = 12;

} // namespace

AddTile::AddTile(const QString& icon, const QString& title, const QString& detail, QWidget* parent)
    : QAbstractButton(parent), m_symbol(icon)
{
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The detail wraps, so a narrower tile needs more height; this flag has the surrounding layout
    // ask for it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_Hover);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedWidth(iconColumn);
    m_icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    m_title = new QLabel(title, this);
    // Markup in a title is shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    m_detail = new CaptionLabel(detail, CaptionLabel::Size::callout, this);
    text->addWidget(m_title);
    text->addWidget(m_detail);
    text->addStretch();
    row->addLayout(text, 1);

    // The labels are drawing only: every click lands on the tile.
    for (QWidget* label : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                           static_cast<QWidget*>(m_detail)})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateIcon();
}

QString AddTile::detail() const
{
    return m_detail->text();
}

void AddTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // Pressed wins over hovered, as the pointer is usually over a pressed tile too.
    fill.setAlphaF(isDown() ? 0.16 : underMouse() ? 0.11 : 0.07);
    // The accent outline, deep enough to stand out from the window; the focus makes it a ring
    // twice as wide.
    QPen outline(ScreenStyle::focusColor(palette()));
    outline.setWidthF(hasFocus() ? 3 : 1.5);
    painter.setPen(outline);
    painter.setBrush(fill);
    // Inset by half the widest pen, 3, so the focus ring is not cut off: in a tile 200 wide the
    // line's centre runs from 1.5 to 198.5 and its edge reaches 0 and 200. The thinner outline
    // keeps the same centre, so the shape does not shift with the focus.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);
}

void AddTile::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

bool AddTile::event(QEvent* event)
{
    // The tint depends on underMouse, so it has to be painted anew when the pointer enters or
    // leaves.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void AddTile::updateIcon()
{
    const QIcon icon = SymbolIcons::icon(m_symbol, palette().color(QPalette::Highlight));
    // The size is in logical pixels; at a ratio of 2 the pixmap holds 48 by 48 real ones and stays
    // sharp.
    m_icon->setPixmap(icon.pixmap(QSize(symbolSize, symbolSize), devicePixelRatioF()));
}

} // namespace telvane
