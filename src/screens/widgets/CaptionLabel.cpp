/*
 * A text label that works out its own colour and one-line size. Construction, setColor and changes
 * of palette or parent all lead to applyColor, which writes the label's palette; m_applying stops
 * that write from starting another round.
 */
#include "screens/widgets/CaptionLabel.h"

#include "screens/widgets/StatusColors.h"

#include <QApplication>
#include <QEvent>

namespace telvane {

CaptionLabel::CaptionLabel(const QString& text, Size size, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    if (size != Size::body) {
        QFont smaller = font();
        // A 10 point font becomes 8.5 points as a caption and 9.3 as a callout.
        smaller.setPointSizeF(smaller.pointSizeF() * (size == Size::caption ? 0.85 : 0.93));
        setFont(smaller);
    }
    applyColor();
}

void CaptionLabel::setColor(const QColor& color)
{
    m_color = color;
    applyColor();
}

QSize CaptionLabel::sizeHint() const
{
    if (!wordWrap())
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() +
                      2 * margin() + 2;
    return {width, heightForWidth(width)};
}

void CaptionLabel::changeEvent(QEvent* event)
{
    // The secondary colour is derived from the surrounding palette: follow it when the theme or
    // the parent changes. Setting our own colour sends a palette change too, hence the guard.
    QLabel::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) &&
        !m_applying)
        applyColor();
}

void CaptionLabel::applyColor()
{
    m_applying = true;
    // Starts from the parent's palette because the label's own already holds the colour set last
    // time, and would not show a change of theme.
    const QPalette around =
        parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText,
                     m_color.isValid() ? m_color : StatusColors::secondary(around));
    // Both text roles get the same colour.
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    setPalette(palette);
    m_applying = false;
}

} // namespace telvane
