#pragma once

#include <QProxyStyle>

namespace telvane {

// The desktop's style with what a reader needs to see drawn plainly: a focus ring two pixels wide
// in the accent colour, and the edges of buttons, fields, choices and check boxes, both at 3:1 or
// more against what is around them in a light and in a dark theme. Everything else is the style's.
class ScreenStyle : public QProxyStyle
{
public:
    // Over the application's style, or over `base` (which it then owns).
    ScreenStyle();
    explicit ScreenStyle(QStyle* base);

    // The ring's colour and the edges' colour for `palette`.
    static QColor focusColor(const QPalette& palette);
    static QColor edgeColor(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};

} // namespace telvane
