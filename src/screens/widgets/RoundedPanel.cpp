/*
 * Paints a tinted rounded background whose opacity and outline can be changed at run time; each
 * setter stores its value and requests the repaint that shows it.
 */
#include "screens/widgets/RoundedPanel.h"

#include <QPainter>

namespace telvane {

RoundedPanel::RoundedPanel(int radius, QWidget* parent) : QFrame(parent), m_radius(radius)
{
    setFrameShape(QFrame::NoFrame);
}

void RoundedPanel::setFillOpacity(qreal opacity)
{
    m_fillOpacity = opacity;
    update();
}

void RoundedPanel::setOutlined(bool outlined)
{
    m_outlined = outlined;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(m_fillOpacity);
    painter.setBrush(fill);
    if (m_outlined) {
        QPen outline(palette().color(QPalette::Highlight));
        outline.setWidthF(1.5);
        painter.setPen(outline);
    } else {
        painter.setPen(Qt::NoPen);
    }
    // The outline reaches 0.75 past this edge, which the inset of 1 leaves room for. The rectangle
    // stays the same without an outline, so switching it does not move the fill.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
}

} // namespace telvane
