#include "screens/widgets/ScreenStyle.h"

#include "screens/widgets/Contrast.h"

#include <QPainter>
#include <QStyleOption>

namespace telvane {

namespace {

constexpr qreal kRadius = 2.0;

// What a control's edge or ring sits beside: the window, a card on it, the control's own face.
QList<QColor> surroundings(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    // The cards' tint, twice over where a card holds a panel.
    const QColor card = QColor::fromRgbF(window.redF() * 0.88f + text.redF() * 0.12f,
                                         window.greenF() * 0.88f + text.greenF() * 0.12f,
                                         window.blueF() * 0.88f + text.blueF() * 0.12f);
    return {window, card, palette.color(QPalette::Base), palette.color(QPalette::Button)};
}

QColor reachingAll(QColor color, const QList<QColor>& around, double minimum)
{
    // Each step can only move away from the surroundings that it was measured on; two rounds
    // settle a colour between a light and a dark one.
    for (int round = 0; round < 2; ++round)
        for (const QColor& background : around)
            color = Contrast::reaching(color, background, minimum);
    return color;
}

void strokeRounded(QPainter* painter, const QRectF& rect, const QColor& color, qreal width)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color);
    pen.setWidthF(width);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    painter->drawRoundedRect(rect.adjusted(half, half, -half, -half), kRadius, kRadius);
    painter->restore();
}

bool focused(const QStyleOption* option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_Enabled);
}

// A control's edge, or its ring while it has the focus.
void outline(QPainter* painter, const QStyleOption* option)
{
    if (focused(option))
        strokeRounded(painter, option->rect, ScreenStyle::focusColor(option->palette), 2);
    else if (option->state & QStyle::State_Enabled)
        strokeRounded(painter, option->rect, ScreenStyle::edgeColor(option->palette), 1);
}

} // namespace

ScreenStyle::ScreenStyle() = default;

ScreenStyle::ScreenStyle(QStyle* base) : QProxyStyle(base) {}

QColor ScreenStyle::focusColor(const QPalette& palette)
{
    return reachingAll(palette.color(QPalette::Highlight), surroundings(palette),
                       Contrast::kIndicator + 0.2);
}

QColor ScreenStyle::edgeColor(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const QColor start =
        QColor::fromRgbF((window.redF() + text.redF()) / 2, (window.greenF() + text.greenF()) / 2,
                         (window.blueF() + text.blueF()) / 2);
    return reachingAll(start, surroundings(palette), Contrast::kIndicator + 0.2);
}

void ScreenStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        // The style's own ring is a faint line; this one is seen, and only after a key moved
        // the focus, as the style does.
        if (option->state & State_KeyboardFocusChange)
            strokeRounded(painter, option->rect, focusColor(option->palette), 2);
        return;
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        outline(painter, option);
        return;
    case PE_PanelButtonCommand:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A flat button shows no edge until pressed.
        if (!(option->state & (State_Raised | State_Sunken | State_On)))
            return;
        if (option->state & State_Enabled)
            strokeRounded(painter, option->rect, edgeColor(option->palette), 1);
        return;
    case PE_IndicatorCheckBox:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (option->state & State_Enabled)
            strokeRounded(painter, option->rect, edgeColor(option->palette), 1);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ScreenStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // The style marks a focused button by a faint tint of its edge only.
    if (element != CE_PushButton || !focused(option) ||
        !(option->state & State_KeyboardFocusChange))
        return;
    // The ring takes the colours of what is around the button: a button in the accent colour
    // has the accent as its own face.
    const QPalette& around =
        widget && widget->parentWidget() ? widget->parentWidget()->palette() : option->palette;
    const QColor ring = focusColor(around);
    strokeRounded(painter, option->rect, ring, 2);
    // On a face too close to the ring, a line of the button's text colour inside it divides the
    // two.
    const QColor face = option->palette.color(QPalette::Button);
    if (Contrast::ratio(ring, face) < Contrast::kIndicator)
        strokeRounded(painter, QRectF(option->rect).adjusted(2, 2, -2, -2),
                      option->palette.color(QPalette::ButtonText), 1);
}

void ScreenStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox || control == CC_SpinBox) {
        const auto* frame = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        if ((frame && frame->frame) || (spin && spin->frame))
            outline(painter, option);
    }
}

} // namespace telvane
