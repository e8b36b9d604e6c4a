#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace telvane {

class AppSettings;
class TaskbarHints;

// The application-wide activation policy as the desktop knows it. Regular: the application's
// windows appear in the taskbar and the window switcher. Accessory: every window is marked to
// skip the taskbar and the pager. The state is set again on every window just before it is
// shown, because the window manager drops it when a window is withdrawn. Made once by the
// composition root, before any window is shown; without hints the policy is only remembered.
class ActivationPolicy : public QObject
{
    Q_OBJECT

public:
    enum class Policy { regular, accessory };

    explicit ActivationPolicy(TaskbarHints* hints, QObject* parent = nullptr);
    ~ActivationPolicy() override;

    Policy policy() const { return m_policy; }
    void setPolicy(Policy policy);

    // Whether the application menu lives in a tray. Without one the windows are the only
    // visible trace of the application, so they always show in the taskbar.
    bool trayPresent() const { return m_trayPresent; }
    // Whether the windows can be left out of the taskbar at all; where they cannot, the policy
    // is regular while one is open, whatever the setting.
    bool canLeaveTaskbar() const;
    void setTrayPresent(bool present) { m_trayPresent = present; }
    // The settings model that holds the user's choice to show in the taskbar while a window is
    // open; none until the composition root ties them together (Dock::follow).
    void setSettings(AppSettings* settings);
    const AppSettings* settings() const;

signals:
    void policyChanged(ActivationPolicy::Policy policy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTo(QWidget* window, bool mapped) const;

    TaskbarHints* m_hints;
    // Before the first window opens the application stays out of the taskbar, as a tray
    // application does.
    Policy m_policy = Policy::accessory;
    bool m_trayPresent = true;
    QPointer<AppSettings> m_settings;
};

} // namespace telvane
