#pragma once

#include "screens/widgets/Contrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QWidget>

namespace telvane::test {

namespace textcontrast {

// The colour most of the rectangle's pixels other than the ink have: what the text sits on.
inline QColor background(const QImage& image, const QRect& rect, const QColor& ink)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != ink.rgb())
                ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    return QColor::fromRgb(most);
}

// The strongest contrast a drawn pixel of the rectangle has against `background`: the ink.
inline double drawnInk(const QImage& image, const QRect& rect, const QColor& background)
{
    double strongest = 1;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest =
                qMax(strongest, Contrast::ratio(QColor::fromRgb(image.pixel(x, y)), background));
    return strongest;
}

// The part of `widget` that holds its text, in `root`'s coordinates, and the text's colour.
inline bool textArea(QWidget* widget, QWidget* root, QRect* area, QColor* color, QString* name)
{
    QRect rect(widget->mapTo(root, QPoint(0, 0)), widget->size());
    const QPalette& palette = widget->palette();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty())
            return false;
        *name = label->text().left(40);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return false;
        // Inside the bevel: the face, not its edge.
        rect.adjust(4, 4, -4, -4);
        *name = QStringLiteral("button ") + button->text();
    } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        *name = static_cast<QAbstractButton*>(widget)->text();
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        if (field->text().isEmpty() || field->echoMode() != QLineEdit::Normal)
            return false;
        rect.adjust(3, 3, -3, -3);
        *name = QStringLiteral("field ") + field->text();
    } else {
        return false;
    }
    *color = palette.color(widget->foregroundRole());
    *area = rect;
    return true;
}

} // namespace textcontrast

// Every enabled text on `root` whose colour reads at less than 4.5:1 against what is drawn
// under it, or whose drawn ink does: measured on a picture of `root`.
inline QStringList textsThatDoNotRead(QWidget* root)
{
    const QImage image = root->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    QStringList problems;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !widget->isEnabled())
            continue;
        QRect area;
        QColor color;
        QString name;
        if (!textcontrast::textArea(widget, root, &area, &color, &name))
            continue;
        // Only a text that a scroll area shows whole.
        bool whole = true;
        for (QWidget* ancestor = widget->parentWidget(); ancestor && ancestor != root;
             ancestor = ancestor->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(ancestor->parentWidget());
                scroll && scroll->viewport() == ancestor)
                whole = whole &&
                        QRect(ancestor->mapTo(root, QPoint(0, 0)), ancestor->size()).contains(area);
        if (!whole || area.isEmpty())
            continue;
        const QRect pixels(QPoint(qRound(area.left() * scale), qRound(area.top() * scale)),
                           QSize(qRound(area.width() * scale), qRound(area.height() * scale)));
        const QColor under = textcontrast::background(image, pixels, color);
        const double ratio = Contrast::ratio(color, under);
        const double ink = textcontrast::drawnInk(image, pixels, under);
        if (ratio < Contrast::kText || ink < Contrast::kText)
            problems << QStringLiteral("“%1” reads at %2:1 (%3 on %4; drawn %5:1)")
                            .arg(name)
                            .arg(ratio, 0, 'f', 2)
                            .arg(color.name(), under.name())
                            .arg(ink, 0, 'f', 2);
    }
    return problems;
}

} // namespace telvane::test
