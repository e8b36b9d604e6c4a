#pragma once

#include "settings/KeepAwakeMode.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace telvane {

class PowerSource;

// What the keep-awake decision needs to know about the machine's power, read from a cache the
// platform backend keeps current.
class Power
{
public:
    static inline const QString acPower = QStringLiteral("AC Power");

    explicit Power(PowerSource* source);

    // The machine has an internal battery (a UPS does not count).
    bool hasBattery() const;
    // "AC Power", a battery answer, or none when the platform cannot tell.
    std::optional<QString> providingType() const;
    // The one callback for power-source changes; a new registration replaces the old one.
    void watch(std::function<void()> onChange);

private:
    PowerSource* m_source;
    QObject m_context;
    std::function<void()> m_onChange;
};

// Whether the sleep assertion is wanted for the mode while the server is (or is not) running.
bool wantsSleepAssertion(KeepAwakeMode mode, bool running,
                         const std::optional<QString>& providingType);

} // namespace telvane
