#pragma once

#include "settings/KeepAwakeMode.h"

#include <QLatin1String>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <optional>

// Every key of the preference store and every account of the secret store, with the defaults
// that stand when a key is absent or holds the wrong type. The one place that names them: the
// settings model, the taskbar policy and the window frames all read through this table.
namespace telvane::Preferences {

// The preference store: organization "Telvane", application "Telvane Server", the INI file
// $XDG_CONFIG_HOME/Telvane/Telvane Server.conf with the keys at the top level.
inline QSettings openStore()
{
    return QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
}

// Preference keys.
inline constexpr QLatin1String mediaRoot("tl_mediaRoot");
inline constexpr QLatin1String remountURL("tl_remountURL");
inline constexpr QLatin1String port("tl_port");
inline constexpr QLatin1String ftp("tl_ftp");
inline constexpr QLatin1String showInDock("tl_showInDock");
inline constexpr QLatin1String keepAwake("tl_keepAwake");
inline constexpr QLatin1String keepOriginals("tl_keepOriginals");
// Only an older version's copy of the secret, moved into the secret store at start.
inline constexpr QLatin1String nextAuthSecret("tl_nextAuthSecret");
inline constexpr QLatin1String aiServiceURL("tl_aiServiceURL");
inline constexpr QLatin1String mainWindowFrame("TelvaneAppWindow");
inline QString pageWindowFrame(const QString& kind)
{
    return QStringLiteral("TelvanePage-") + kind;
}

// Defaults.
inline constexpr int defaultPort = 3000;
inline constexpr bool defaultShowInDock = false;
inline constexpr KeepAwakeMode defaultKeepAwake = KeepAwakeMode::always;
inline constexpr bool defaultKeepOriginals = true;
inline constexpr QLatin1String defaultAiServiceURL("https://ai.telvane.app");

// Secret-store accounts (service "com.telvane.server").
namespace Accounts {
inline constexpr QLatin1String viewerPassword("tl_viewerPassword");
inline constexpr QLatin1String anthropicKey("tl_anthropicKey");
inline constexpr QLatin1String tmdbKey("tl_tmdbKey");
inline constexpr QLatin1String aiToken("tl_aiToken");
inline constexpr QLatin1String ftpPassword("tl_ftpPassword");
inline constexpr QLatin1String nextAuthSecret("tl_nextAuthSecret");
} // namespace Accounts

// The INI file keeps no types: a boolean comes back as the text "true" or "false" once the file
// has been read again, and any other text is not a boolean.
inline std::optional<bool> storedBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

inline bool readShowInDock(const QSettings& store)
{
    return storedBool(store.value(showInDock)).value_or(defaultShowInDock);
}

} // namespace telvane::Preferences
