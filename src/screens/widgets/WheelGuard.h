#pragma once

#include <QObject>

class QWidget;

namespace telvane {

// A choice or a number on a scrolling page changes by the wheel only while it has the keyboard
// focus; otherwise the wheel goes on to the page, which scrolls. Without it, wheeling down a page
// turns every choice the pointer passes over, and the ones that act at once are saved.
class WheelGuard : public QObject
{
    Q_OBJECT

public:
    // Takes the focus by click and Tab only, not by the wheel, and guards its wheel.
    static void guard(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace telvane
