#include "screens/PageKeys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace telvane {

PageKeys::PageKeys(QWidget* page, std::function<void()> accept, std::function<void()> cancel)
    : QObject(page), m_page(page), m_accept(std::move(accept)), m_cancel(std::move(cancel))
{
    m_page->installEventFilter(this);
    watchWindow();
}

void PageKeys::watchWindow()
{
    // A key the focus widget declines travels up to its window; with the focus on nothing it
    // goes to the window itself. A page made before it was put into its window follows it there.
    QWidget* window = m_page->window();
    if (window == m_window)
        return;
    if (m_window && m_window != m_page)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_page)
        window->installEventFilter(this);
}

PageKeys::Focus PageKeys::focusIn(const QWidget* content) const
{
    const QWidget* focus = m_page->window()->focusWidget();
    Focus noted;
    noted.inContent = !focus || focus == m_page || focus == m_page->window() ||
                      (content && content->isAncestorOf(focus));
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus); button && noted.inContent)
        noted.button = button->text();
    return noted;
}

void PageKeys::holdFocus(const Focus& focus)
{
    if (focus.inContent)
        m_page->setFocus(Qt::OtherFocusReason);
}

void PageKeys::placeFocus(const Focus& focus, QWidget* content, QPushButton* defaultButton)
{
    if (!focus.inContent)
        return;
    if (!focus.button.isEmpty()) {
        for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
            if (button->text() == focus.button && button->isEnabled() && button->isVisible()) {
                button->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    if (defaultButton && defaultButton->isEnabled() && defaultButton->isVisible())
        defaultButton->setFocus(Qt::OtherFocusReason);
    else
        m_page->setFocus(Qt::OtherFocusReason);
}

bool PageKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page &&
        (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        watchWindow();
    if (event->type() == QEvent::KeyPress && watched == m_window && m_page->isVisible() &&
        handle(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool PageKeys::handle(QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool accept = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool cancel = key->key() == Qt::Key_Escape;
    if (modifiers != Qt::NoModifier || (!accept && !cancel))
        return false;
    // A held key presses once, not once per repeat.
    const bool repeat = key->isAutoRepeat();

    QWidget* focus = m_window->focusWidget();
    if (accept && focus) {
        // A check box is no button to press: Return there is the page's, as in a dialog.
        auto* button = qobject_cast<QAbstractButton*>(focus);
        if (button && !button->isCheckable() && button->isEnabled()) {
            auto* tool = qobject_cast<QToolButton*>(button);
            if (!repeat && tool && tool->menu())
                tool->showMenu();
            else if (!repeat)
                button->click();
            return true;
        }
    }
    // A control outside the page (the window's own header) keeps its keys.
    if (focus && focus != m_window && focus != m_page && !m_page->isAncestorOf(focus))
        return false;
    const std::function<void()>& action = accept ? m_accept : m_cancel;
    if (!action)
        return false;
    if (!repeat)
        action();
    return true;
}

} // namespace telvane
