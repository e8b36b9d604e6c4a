#pragma once

#include "settings/FtpSettings.h"
#include "settings/KeepAwakeMode.h"

#include <QLatin1String>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <optional>

// Every setting the application keeps, one row each: its key in the preference store or its
// account in the secret store, its type, the value that stands while the store holds none (or one
// of another type), and which of the two stores keeps it. The one place that names them: the
// settings model, the service's reload and command line, and the AI service all read through this
// table; nothing else writes a key or a default.
namespace telvane::Preferences {

// The preference store: organization "Telvane", application "Telvane Server", the INI file
// $XDG_CONFIG_HOME/Telvane/Telvane Server.conf with the keys at the top level.
inline QSettings openStore()
{
    return QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
}

// Where a setting is kept. A secret never goes into the preference file.
enum class Kept { preferences, secretStore };

template <typename T> struct Setting
{
    // The preference key, or the account of the secret store (service "com.telvane.server").
    QLatin1String key;
    T fallback;
    Kept kept = Kept::preferences;

    constexpr bool secret() const { return kept == Kept::secretStore; }
};

// Texts, written in the table as literals; the model holds them as QString.
using Text = QLatin1String;
// A text that is absent until it is set: no video folder chosen, no share to mount again.
using OptionalText = std::optional<QLatin1String>;

// clang-format off
//                                     type            key                                     default                 kept in
inline constexpr Setting<OptionalText>  mediaRoot      {QLatin1String("tl_mediaRoot"),         std::nullopt};
inline constexpr Setting<OptionalText>  remountURL     {QLatin1String("tl_remountURL"),        std::nullopt};
inline constexpr Setting<int>           port           {QLatin1String("tl_port"),              3000};
// Every field but the password, as JSON; the password is the secret below.
inline const     Setting<FtpSettings>   ftp            {QLatin1String("tl_ftp"),               FtpSettings{}};
inline constexpr Setting<bool>          showInDock     {QLatin1String("tl_showInDock"),        false};
inline constexpr Setting<KeepAwakeMode> keepAwake      {QLatin1String("tl_keepAwake"),         KeepAwakeMode::always};
inline constexpr Setting<bool>          keepOriginals  {QLatin1String("tl_keepOriginals"),     true};
// Never written by the application: an address of the AI proxy service to use instead.
inline constexpr Setting<Text>          aiServiceURL   {QLatin1String("tl_aiServiceURL"),      Text("https://ai.telvane.app")};
// Only an older version's copy of the server's secret, moved into the secret store at start.
inline constexpr Setting<Text>          oldAuthSecret  {QLatin1String("tl_nextAuthSecret"),    Text()};
inline constexpr Setting<Text>          viewerPassword {QLatin1String("tl_viewerPassword"),    Text(),                 Kept::secretStore};
inline constexpr Setting<Text>          anthropicKey   {QLatin1String("tl_anthropicKey"),      Text(),                 Kept::secretStore};
inline constexpr Setting<Text>          tmdbKey        {QLatin1String("tl_tmdbKey"),           Text(),                 Kept::secretStore};
inline constexpr Setting<Text>          aiToken        {QLatin1String("tl_aiToken"),           Text(),                 Kept::secretStore};
inline constexpr Setting<Text>          ftpPassword    {QLatin1String("tl_ftpPassword"),       Text(),                 Kept::secretStore};
// Made at the first start when the store holds none; see the settings model.
inline constexpr Setting<Text>          nextAuthSecret {QLatin1String("tl_nextAuthSecret"),    Text(),                 Kept::secretStore};
// clang-format on

// The window frames are the platform's memory of where a window was, not settings: a window
// without one is placed afresh.
inline constexpr QLatin1String mainWindowFrame("TelvaneAppWindow");
inline QString pageWindowFrame(const QString& kind)
{
    return QStringLiteral("TelvanePage-") + kind;
}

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

// What the store holds for a setting, when it holds a value of the setting's type; none otherwise.
inline std::optional<bool> stored(const QSettings& store, const Setting<bool>& setting)
{
    return storedBool(store.value(setting.key));
}
// An integer that is absent or does not parse reads as 0 from the INI file: 0 is no value.
inline std::optional<int> stored(const QSettings& store, const Setting<int>& setting)
{
    const int value = store.value(setting.key).toInt();
    return value == 0 ? std::nullopt : std::optional<int>(value);
}
inline std::optional<KeepAwakeMode> stored(const QSettings& store,
                                           const Setting<KeepAwakeMode>& setting)
{
    return keepAwakeModeFromRawText(store.value(setting.key).toString());
}

// The stored value of a setting, or its default.
template <typename T> T read(const QSettings& store, const Setting<T>& setting)
{
    return stored(store, setting).value_or(setting.fallback);
}

} // namespace telvane::Preferences
