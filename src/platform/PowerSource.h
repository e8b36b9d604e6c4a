#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace telvane {

// The machine's power supply as last reported by the platform; reading never blocks.
class PowerSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // "AC Power" on mains, "Battery Power" on a battery, none when nothing can tell.
    virtual std::optional<QString> providingType() const = 0;
    virtual bool hasInternalBattery() const = 0;

signals:
    void changed();
};

} // namespace telvane
