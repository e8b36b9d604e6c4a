/*
 * Wraps a power source that may be null and decides whether sleep should be held off. A change of
 * the source runs the callback given to watch, while wantsSleepAssertion keeps no state and judges
 * only the values passed in.
 */
#include "supervision/KeepAwake.h"

#include "platform/PowerSource.h"

namespace telvane {

Power::Power(PowerSource* source) : m_source(source)
{
    // With m_context as receiver the connection ends with this object, so the lambda cannot
    // outlive it.
    if (m_source)
        QObject::connect(m_source, &PowerSource::changed, &m_context, [this] {
            if (m_onChange)
                m_onChange();
        });
}

bool Power::hasBattery() const
{
    return m_source && m_source->hasInternalBattery();
}

std::optional<QString> Power::providingType() const
{
    return m_source ? m_source->providingType() : std::nullopt;
}

void Power::watch(std::function<void()> onChange)
{
    m_onChange = std::move(onChange);
}

bool wantsSleepAssertion(KeepAwakeMode mode, bool running,
                         const std::optional<QString>& providingType)
{
    switch (mode) {
    case KeepAwakeMode::always:
        return running;
    case KeepAwakeMode::onPower:
        // A machine that cannot tell its power source is treated as plugged in.
        return running && (!providingType || *providingType == Power::acPower);
    case KeepAwakeMode::off:
        return false;
    }
    return false;
}

} // namespace telvane
