/*
 * Chooses between the regular and accessory policies from the setting, the tray and the windows
 * now open. update() works everything out afresh on each call, so callers need not track window
 * counts; follow() has it run when the setting changes. Regular needs an open window, even where
 * showing is forced.
 */
#include "windows/Dock.h"

#include "settings/AppSettings.h"
#include "settings/Preferences.h"
#include "windows/ActivationPolicy.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace telvane {

bool Dock::countsAsOpen(const QWidget* window, const QWidget* closing)
{
    if (window == closing || !window->isWindow())
        return false;
    if (!window->isVisible() && !window->isMinimized())
        return false;
    // Only titled windows: the tray's own window, menus and tool tips never count.
    const Qt::WindowType type = window->windowType();
    if ((type != Qt::Window && type != Qt::Dialog) ||
        (window->windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)))
        return false;
    // Dialogs are panels: file choosers, alerts and the like.
    return !qobject_cast<const QDialog*>(window);
}

void Dock::follow(AppSettings& settings, ActivationPolicy& policy)
{
    policy.setSettings(&settings);
    // Nothing is applied here: the policy stays as it is until the next change or update() call.
    QObject::connect(&settings, &AppSettings::showInDockChanged, &policy,
                     [&settings, &policy] { update(policy, settings.showInDock()); });
}

void Dock::update(ActivationPolicy& platform, std::optional<bool> showIn, const QWidget* closing)
{
    const AppSettings* settings = platform.settings();
    // With showIn false and no tray, this is still true.
    const bool show =
        !platform.trayPresent() || !platform.canLeaveTaskbar() ||
        showIn.value_or(settings ? settings->showInDock() : Preferences::showInDock.fallback);
    bool anyOpen = false;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (countsAsOpen(window, closing)) {
            anyOpen = true;
            break;
        }
    }
    const auto policy =
        show && anyOpen ? ActivationPolicy::Policy::regular : ActivationPolicy::Policy::accessory;
    if (platform.policy() == policy)
        return;

    const QPointer<QWidget> keyWindow = QApplication::activeWindow();
    platform.setPolicy(policy);
    // Skipped while a window closes, since the active window may be the one going away. The
    // QPointer covers a window destroyed during the change.
    if (!closing && keyWindow) {
        keyWindow->raise();
        keyWindow->activateWindow();
    }
}

} // namespace telvane
