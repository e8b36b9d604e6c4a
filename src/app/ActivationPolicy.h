#pragma once

#include <QObject>

class QWidget;

namespace telvane {

// The application-wide activation policy as the X11 desktop knows it. Regular: the application's
// windows appear in the taskbar and the window switcher. Accessory: every window carries
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER. The state is set again on every window
// just before it is shown, because the window manager drops it when a window is withdrawn. Off
// X11 the policy is only remembered.
class ActivationPolicy : public QObject
{
    Q_OBJECT

public:
    enum class Policy { regular, accessory };

    // The one policy of this process, like the application object it belongs to.
    static ActivationPolicy& platform();

    Policy policy() const { return m_policy; }
    void setPolicy(Policy policy);

signals:
    void policyChanged(ActivationPolicy::Policy policy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ActivationPolicy();
    void applyTo(QWidget* window, bool mapped) const;

    // Before the first window opens the application stays out of the taskbar, as a menu bar
    // application does.
    Policy m_policy = Policy::accessory;
};

} // namespace telvane
