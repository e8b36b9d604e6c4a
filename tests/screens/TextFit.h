#pragma once

#include "screens/ScreenPalettes.h"
#include "screens/TextContrast.h"
#include "screens/widgets/ElidedLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

namespace telvane::test {

namespace textfit {

inline QString describe(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return QStringLiteral("“%1”").arg(label->text().left(40));
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return QStringLiteral("button “%1”").arg(button->text());
    return QString::fromLatin1(widget->metaObject()->className());
}

// The widget's own rectangle must lie inside every ancestor's up to `root`; inside a scroll
// area only the width counts, since the page scrolls vertically.
inline bool cutByAnAncestor(const QWidget* widget, const QWidget* root)
{
    for (const QWidget* ancestor = widget->parentWidget(); ancestor;
         ancestor = ancestor->parentWidget()) {
        const QRect inside(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
        const auto* scroll = qobject_cast<const QScrollArea*>(ancestor->parentWidget());
        const bool scrolled = scroll && scroll->viewport() == ancestor;
        if (scrolled)
            return inside.left() < 0 || inside.right() > ancestor->width() - 1;
        if (!ancestor->rect().contains(inside))
            return true;
        if (ancestor == root)
            break;
    }
    return false;
}

// Where the widget is drawn on `root`: the part a scroll area shows of it.
inline QRect shownRect(const QWidget* widget, const QWidget* root)
{
    QRect shown(widget->mapTo(root, QPoint(0, 0)), widget->size());
    for (const QWidget* ancestor = widget->parentWidget(); ancestor && ancestor != root;
         ancestor = ancestor->parentWidget())
        if (const auto* scroll = qobject_cast<const QScrollArea*>(ancestor->parentWidget());
            scroll && scroll->viewport() == ancestor)
            shown &= QRect(ancestor->mapTo(root, QPoint(0, 0)), ancestor->size());
    return shown;
}

inline bool isText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget);
}

} // namespace textfit

// Every text on `root` that does not get the room it needs: a wrapping label lower than its
// height for its width, a one-line label narrower than its text (those that shorten themselves
// excepted), a text cut off by the edge of what holds it, or two texts drawn over each other.
inline QStringList textsThatDoNotFit(QWidget* root)
{
    QStringList problems;
    QList<QWidget*> texts;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !textfit::isText(widget))
            continue;
        texts << widget;
        const QString name = textfit::describe(widget);
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                problems << QStringLiteral("%1 is %2 px high, needs %3 at %4 px wide")
                                .arg(name)
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))
                                .arg(label->width());
            if (!label->wordWrap() && !qobject_cast<const ElidedLabel*>(label) &&
                (label->width() < label->sizeHint().width() ||
                 label->height() < label->sizeHint().height()))
                problems << QStringLiteral("%1 is %2×%3, needs %4×%5")
                                .arg(name)
                                .arg(label->width())
                                .arg(label->height())
                                .arg(label->sizeHint().width())
                                .arg(label->sizeHint().height());
        }
        if (textfit::cutByAnAncestor(widget, root))
            problems << name + QStringLiteral(" is cut off by the edge of what holds it");
    }
    for (int i = 0; i < texts.size(); ++i)
        for (int j = i + 1; j < texts.size(); ++j) {
            QWidget* a = texts[i];
            QWidget* b = texts[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            if (textfit::shownRect(a, root).intersects(textfit::shownRect(b, root)))
                problems << textfit::describe(a) + QStringLiteral(" overlaps ") +
                                textfit::describe(b);
        }
    for (const QScrollArea* scroll : root->findChildren<QScrollArea*>())
        if (scroll->isVisibleTo(root) && scroll->horizontalScrollBar()->isVisible())
            problems << QStringLiteral("the page scrolls sideways");
    return problems;
}

// The widths every screen is looked at: the main window's narrowest, its default, and the whole
// screen, those that the screen has room for at its scale.
inline QList<int> screenWidths()
{
    const int full = QGuiApplication::primaryScreen()->availableGeometry().width();
    QList<int> widths;
    for (int width : {620, 860})
        if (width < full)
            widths << width;
    return widths << full;
}

// Gives `window` one of the screen widths, and the matching height: the whole screen's at its
// full width, else `height` where the screen has room for it. Returns the width's name.
inline QString resizeTo(QWidget* window, int width, int height = 760)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const bool whole = width == screen.width();
    window->resize(width, whole ? screen.height() : qMin(height, screen.height()));
    return whole ? QStringLiteral("full") : QString::number(width);
}

// The texts of `window` that do not fit as it is now, named "{name} at {at}: …", once its
// layouts have settled; saves its picture as "{name}-{at}-{light|dark}.png".
inline QStringList problemsHere(QWidget* window, const QString& name, const QString& at, bool dark)
{
    // A wrapping label's new height reaches the layouts above it a turn later.
    for (int turn = 0; turn < 3; ++turn) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
    QStringList problems;
    for (const QString& problem : textsThatDoNotFit(window) + textsThatDoNotRead(window))
        problems << QStringLiteral("%1 at %2: %3").arg(name, at, problem);
    window->grab().save(screenshotPath(
        QStringLiteral("%1-%2-%3")
            .arg(name, at, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    return problems;
}

// Lays `window` out at each of the screen widths and lists the texts that do not fit there.
inline QStringList layoutProblems(QWidget* window, const QString& name, bool dark, int height = 760)
{
    QStringList problems;
    const QSize before = window->size();
    for (int width : screenWidths()) {
        const QString at = resizeTo(window, width, height);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A window that will not shrink to the screen has its edge off it.
        if (window->width() > screen.width() || window->height() > screen.height())
            problems << QStringLiteral("%1 at %2: the window is %3×%4, larger than the screen")
                            .arg(name, at)
                            .arg(window->width())
                            .arg(window->height());
        problems << problemsHere(window, name, at, dark);
    }
    window->resize(before);
    QApplication::processEvents();
    return problems;
}

// Lists the problems, one a line, where a failing test shows them.
inline bool reportProblems(const QStringList& problems)
{
    for (const QString& problem : problems)
        qWarning().noquote() << problem;
    return problems.isEmpty();
}

} // namespace telvane::test
