/*
 * Keeps the whole text apart from the label's own text(), which holds only what fits. A new text,
 * width or font makes elide() shorten again from the whole, so text returns when the label widens.
 */
#include "screens/widgets/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace telvane {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // Measures the whole text; using the shortened one would make the wish shrink with the label.
    return {fontMetrics().horizontalAdvance(m_fullText), QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, qMax(0, width()));
    // Setting a text can trigger new layout work, so an unchanged result is skipped.
    if (shown != text())
        setText(shown);
}

} // namespace telvane
