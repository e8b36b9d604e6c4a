#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QKeyEvent;
class QPushButton;
class QWidget;

namespace telvane {

// Return, Enter and Escape on a page, as a dialog has them although a page is none: Return or
// Enter on a focused button presses that button; otherwise Return and Enter are the page's
// default action and Escape its cancel action. The keys come here only after the control with
// the focus and everything around it declined them, so an open list, a popup or a field that
// uses the key keeps it.
class PageKeys : public QObject
{
    Q_OBJECT

public:
    // `accept` and `cancel` may be empty where the page has no such action.
    PageKeys(QWidget* page, std::function<void()> accept, std::function<void()> cancel);

    // Where the focus was before the page replaced its content.
    struct Focus
    {
        bool inContent = false; // in the old content, on the page or nowhere
        QString button;         // the text of the focused button, if one had it
    };
    Focus focusIn(const QWidget* content) const;
    // Takes the focus off the old content before it hides, or it would move on to the next
    // control of the window.
    void holdFocus(const Focus& focus);
    // After the page replaced its content: the focus that was in the old content goes to the
    // button of the same name when the new content has one (the same screen redrawn), else to
    // its default button, else to the page itself, so that a key meant for the old screen never
    // lands on a button the user did not choose.
    void placeFocus(const Focus& focus, QWidget* content, QPushButton* defaultButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    bool handle(QKeyEvent* key);

    QWidget* m_page;
    QPointer<QWidget> m_window;
    std::function<void()> m_accept;
    std::function<void()> m_cancel;
};

} // namespace telvane
