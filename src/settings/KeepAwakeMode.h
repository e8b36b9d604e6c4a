#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

namespace telvane {

// When the machine is kept from idle-sleeping while the server is on the air. Stored by its raw
// text; every list that offers the modes shows them in the order of `all()`.
enum class KeepAwakeMode { always, onPower, off };

inline QList<KeepAwakeMode> allKeepAwakeModes()
{
    return {KeepAwakeMode::always, KeepAwakeMode::onPower, KeepAwakeMode::off};
}

inline QString rawText(KeepAwakeMode mode)
{
    switch (mode) {
    case KeepAwakeMode::always:
        return QStringLiteral("always");
    case KeepAwakeMode::onPower:
        return QStringLiteral("onPower");
    case KeepAwakeMode::off:
        return QStringLiteral("off");
    }
    return QStringLiteral("always");
}

inline QString title(KeepAwakeMode mode)
{
    switch (mode) {
    case KeepAwakeMode::always:
        return QCoreApplication::translate("KeepAwakeMode", "While serving");
    case KeepAwakeMode::onPower:
        return QCoreApplication::translate("KeepAwakeMode", "While serving, when plugged in");
    case KeepAwakeMode::off:
        return QCoreApplication::translate("KeepAwakeMode", "Off");
    }
    return {};
}

inline std::optional<KeepAwakeMode> keepAwakeModeFromRawText(const QString& text)
{
    for (KeepAwakeMode mode : allKeepAwakeModes())
        if (rawText(mode) == text)
            return mode;
    return std::nullopt;
}

} // namespace telvane
