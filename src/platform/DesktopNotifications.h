#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace telvane {

// Notifications shown by the desktop. Posting never blocks and never fails the caller: a desktop
// without a notification service shows nothing.
class DesktopNotifications : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    struct Notification
    {
        QString summary;
        QString body;
        // Pairs of action key and label, as the desktop shows them; the key "default" is the
        // click on the notification itself and has no button.
        QStringList actions;
    };

    // Shows `notification` in place of the one this object last showed under `kind`, if any.
    virtual void show(const QString& kind, const Notification& notification) = 0;

signals:
    // The user chose `action` on the notification last shown under `kind`. `activationToken`:
    // the desktop's token for a window that the action brings up (see WindowActivation), or
    // empty.
    void actionInvoked(const QString& kind, const QString& action, const QString& activationToken);
};

} // namespace telvane
