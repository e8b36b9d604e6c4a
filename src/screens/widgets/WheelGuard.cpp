#include "screens/widgets/WheelGuard.h"

#include <QEvent>
#include <QWidget>

namespace telvane {

void WheelGuard::guard(QWidget* control)
{
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelGuard(control));
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && !static_cast<QWidget*>(watched)->hasFocus()) {
        // Ignored and not handled here: the event goes on to the widgets around the control.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace telvane
