#include "screens/widgets/ScrollToFocus.h"

#include <QApplication>
#include <QScrollArea>

namespace telvane::ScrollToFocus {

namespace {

// Room kept around the control, so that its focus frame and a bit of its neighbourhood show.
constexpr int margin = 24;

} // namespace

void follow(QScrollArea* scroll)
{
    scroll->setFocusPolicy(Qt::NoFocus);
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
        QWidget* content = scroll->widget();
        if (now && content && content->isAncestorOf(now))
            scroll->ensureWidgetVisible(now, margin, margin);
    });
}

} // namespace telvane::ScrollToFocus
