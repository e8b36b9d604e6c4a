#include "station/PreferenceReload.h"

#include "settings/AppSettings.h"
#include "settings/Preferences.h"

namespace telvane {

void reloadPreferences(AppSettings& settings)
{
    QSettings& store = settings.defaults();
    store.sync();
    // A file that could not be read says nothing, not that every key is gone.
    if (store.status() != QSettings::NoError)
        return;
    // The video folder is the one key whose absence is a value: no folder.
    std::optional<QString> root;
    if (store.contains(Preferences::mediaRoot.key))
        root = store.value(Preferences::mediaRoot.key).toString();
    if (settings.mediaRoot() != root)
        settings.setMediaRoot(root);
    if (const std::optional<int> port = Preferences::stored(store, Preferences::port);
        port && *port > 0 && *port != settings.port())
        settings.setPort(*port);
    if (const std::optional<KeepAwakeMode> mode =
            Preferences::stored(store, Preferences::keepAwake);
        mode && *mode != settings.keepAwake())
        settings.setKeepAwake(*mode);
    if (const std::optional<bool> keep = Preferences::stored(store, Preferences::keepOriginals);
        keep && *keep != settings.keepOriginals())
        settings.setKeepOriginals(*keep);
    settings.refreshFolderStatus();
}

} // namespace telvane
