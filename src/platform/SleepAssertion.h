#pragma once

#include <QObject>
#include <QString>

namespace telvane {

// Keeps the machine from idle-sleeping while held. Taking and releasing may complete later (a
// bus call); the latest request wins, and `heldChanged` reports when the state really changes.
class SleepAssertion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setWanted(bool wanted, const QString& reason) = 0;
    virtual bool isHeld() const = 0;

signals:
    void heldChanged(bool held);
};

} // namespace telvane
