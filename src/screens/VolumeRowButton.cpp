#include "screens/VolumeRowButton.h"

#include "screens/ScreenParts.h"
#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/LiteralLabel.h"
#include "screens/widgets/ScreenStyle.h"
#include "screens/widgets/StatusColors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace telvane {

VolumeRowButton::VolumeRowButton(const QString& symbol, const QString& name, const QString& detail,
                                 QWidget* parent)
    : QAbstractButton(parent)
{
    // Drawn by the labels below; as the button's text, an "&" in a drive's name would make the
    // next letter a shortcut.
    setText(literalLabel(name));
    setAccessibleName(name);
    setAccessibleDescription(detail);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    row->addWidget(ScreenParts::symbol(symbol, 26, this), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(ScreenParts::headline(name, this));
    text->addWidget(new CaptionLabel(detail, CaptionLabel::Size::caption, this));
    row->addLayout(text, 1);
    // Tertiary: fainter than the secondary texts.
    QColor chevron = StatusColors::secondary(palette());
    chevron.setAlphaF(0.6);
    row->addWidget(ScreenParts::symbol(QStringLiteral("chevron.right"), 14, this, chevron), 0,
                   Qt::AlignVCenter);
    // The labels only draw: every click lands on the card.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VolumeRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shared cards' tint, a little stronger under the pointer and when pressed.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(isDown() ? 0.14 : underMouse() ? 0.10 : 0.06);
    painter.setBrush(fill);
    if (hasFocus()) {
        QPen outline(ScreenStyle::focusColor(palette()));
        outline.setWidthF(2);
        painter.setPen(outline);
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

bool VolumeRowButton::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

} // namespace telvane
