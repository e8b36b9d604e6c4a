/*
 * Draws a centred circle whose size comes from the fixed size policy and sizeHint, and whose
 * colour falls back to the palette's placeholder tone while none is set.
 */
#include "screens/widgets/StatusDot.h"

#include <QPainter>

namespace telvane {

StatusDot::StatusDot(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusDot::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StatusDot::setDiameter(int diameter)
{
    m_diameter = diameter;
    // With a fixed size policy, a layout resizes the dot only after asking for sizeHint again.
    updateGeometry();
    update();
}

QSize StatusDot::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color.isValid() ? m_color : palette().color(QPalette::PlaceholderText));
    // A 20 by 9 widget gives a side of 9, offset by 5.5 and 0.
    const int side = qMin(width(), height());
    painter.drawEllipse(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

} // namespace telvane
