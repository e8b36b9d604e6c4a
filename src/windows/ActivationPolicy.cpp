/*
 * Marks the application's windows to skip the taskbar or appear in it, following one stored
 * policy. A policy change is applied at once to windows that already exist natively, while an
 * event filter on the application applies it to the others as they are shown. Both paths end in
 * applyTo, which does nothing without hints.
 */
#include "windows/ActivationPolicy.h"

#include "platform/TaskbarHints.h"
#include "settings/AppSettings.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace telvane {

namespace {

bool countsAsAppWindow(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !(widget->windowFlags() & Qt::BypassWindowManagerHint);
}

} // namespace

ActivationPolicy::ActivationPolicy(TaskbarHints* hints, QObject* parent)
    : QObject(parent), m_hints(hints)
{
    qApp->installEventFilter(this);
}

ActivationPolicy::~ActivationPolicy()
{
    // The application object may be destroyed first, and qApp is null then.
    if (qApp)
        qApp->removeEventFilter(this);
}

void ActivationPolicy::setSettings(AppSettings* settings)
{
    m_settings = settings;
}

const AppSettings* ActivationPolicy::settings() const
{
    return m_settings;
}

bool ActivationPolicy::canLeaveTaskbar() const
{
    // Without hints this is true, so Dock does not force the regular policy.
    return !m_hints || m_hints->available();
}

void ActivationPolicy::setPolicy(Policy policy)
{
    if (policy == m_policy)
        return;
    m_policy = policy;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Calling winId() on a window not yet created would force a native one; its Show event
        // sets the state later.
        if (countsAsAppWindow(window) && window->testAttribute(Qt::WA_WState_Created))
            applyTo(window, window->isVisible());
    }
    emit policyChanged(policy);
}

bool ActivationPolicy::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes after the native window exists and before it is mapped: the window
    // manager reads the state when it maps the window.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (countsAsAppWindow(widget) && widget->testAttribute(Qt::WA_WState_Created))
            applyTo(widget, false);
    }
    return QObject::eventFilter(watched, event);
}

void ActivationPolicy::applyTo(QWidget* window, bool mapped) const
{
    if (m_hints)
        m_hints->setSkipTaskbar(window->winId(), m_policy == Policy::accessory, mapped);
}

} // namespace telvane
