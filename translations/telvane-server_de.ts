<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>AppWindowContent</name>
    <message>
        <location filename="../src/shell/AppWindowContent.cpp" line="+51"/>
        <source>Your video folder “%1” is offline: its network share isn&apos;t connected.</source>
        <translation>Ihr Videoordner „%1“ ist nicht erreichbar: Die Netzwerkfreigabe ist nicht verbunden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Your video folder “%1” is offline. Plug in its drive.</source>
        <translation>Ihr Videoordner „%1“ ist nicht erreichbar. Schließen Sie das Laufwerk an.</translation>
    </message>
</context>
<context>
    <name>FileSecretStore</name>
    <message>
        <location filename="../src/platform/FileSecretStore.cpp" line="+51"/>
        <location line="+30"/>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="-27"/>
        <source>%1 is not a regular file, so it is not used</source>
        <translation>%1 ist keine gewöhnliche Datei und wird daher nicht verwendet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 belongs to another user, so it is not used</source>
        <translation>%1 gehört einem anderen Benutzer und wird daher nicht verwendet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 can be read by other users (mode %2), so it is not used; make it yours alone with “chmod 600 %1”</source>
        <translation>%1 ist für andere Benutzer lesbar (Modus %2) und wird daher nicht verwendet; machen Sie die Datei mit „chmod 600 %1“ nur für sich lesbar</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 is too large to be a file of secrets</source>
        <translation>%1 ist zu groß für eine Datei mit Geheimnissen</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>%1 cannot be read</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 is not a file of secrets this version can read</source>
        <translation>%1 ist keine Geheimnisdatei, die diese Version lesen kann</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>the folder of %1 cannot be made</source>
        <translation>Der Ordner von %1 kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>HomeStats</name>
    <message numerus="yes">
        <location filename="../src/library/HomeStats.cpp" line="+96"/>
        <source>%n video(s)</source>
        <translation>
            <numerusform>%n Video</numerusform>
            <numerusform>%n Videos</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <location line="+41"/>
        <source>%n channel(s)</source>
        <translation>
            <numerusform>%n Kanal</numerusform>
            <numerusform>%n Kanäle</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>KeepAwakeMode</name>
    <message>
        <location filename="../src/settings/KeepAwakeMode.h" line="+36"/>
        <source>While serving</source>
        <translation>Während des Sendens</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>While serving, when plugged in</source>
        <translation>Während des Sendens, am Stromnetz</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
</context>
<context>
    <name>Keychain</name>
    <message>
        <location filename="../src/settings/Keychain.cpp" line="+13"/>
        <source>there is no keyring</source>
        <translation>Es gibt keinen Schlüsselbund</translation>
    </message>
</context>
<context>
    <name>LibsecretStore</name>
    <message>
        <location filename="../src/platform/LibsecretStore.cpp" line="+239"/>
        <source>the keyring is locked</source>
        <translation>Der Schlüsselbund ist gesperrt</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>the keyring did not answer</source>
        <translation>Der Schlüsselbund hat nicht geantwortet</translation>
    </message>
</context>
<context>
    <name>MenuModel</name>
    <message>
        <location filename="../src/app/MenuModel.cpp" line="+43"/>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Not set up yet</source>
        <translation>Noch nicht eingerichtet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Waiting for the keyring…</source>
        <translation>Warten auf den Schlüsselbund…</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Starting…</source>
        <translation>Wird gestartet…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>On the air — %1</source>
        <translation>Auf Sendung – %1</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Open Video Folder</source>
        <translation>Videoordner öffnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open Video Folder (%1)</source>
        <translation>Videoordner öffnen (%1)</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Video folder “%1” is offline: its network share isn&apos;t connected</source>
        <translation>Videoordner „%1“ ist nicht erreichbar: Die Netzwerkfreigabe ist nicht verbunden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Video folder “%1” is offline: is the drive plugged in?</source>
        <translation>Videoordner „%1“ ist nicht erreichbar: Ist das Laufwerk angeschlossen?</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Reconnect Video Folder</source>
        <translation>Videoordner wieder verbinden</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>☕ Keeping this computer awake · closing the lid stops the channels</source>
        <translation>☕ Dieser Computer bleibt wach · Zuklappen hält die Kanäle an</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>☕ Keeping this computer awake</source>
        <translation>☕ Dieser Computer bleibt wach</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copy Address  (%1)</source>
        <translation>Adresse kopieren  (%1)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open Telvane</source>
        <translation>Telvane öffnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open Full Admin…</source>
        <translation>Vollständige Verwaltung öffnen…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open Player…</source>
        <translation>Player öffnen…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Upload to Web Server…</source>
        <translation>Auf Webserver hochladen…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Find Movies…</source>
        <translation>Filme suchen…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Change Video Folder…</source>
        <translation>Videoordner wechseln…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Start at Login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Keep Computer Awake</source>
        <translation>Computer wach halten</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Stop Server</source>
        <translation>Server stoppen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Start Server</source>
        <translation>Server starten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Quit Telvane Server</source>
        <translation>Telvane Server beenden</translation>
    </message>
</context>
<context>
    <name>OutputTail</name>
    <message>
        <location filename="../src/supervision/OutputTail.cpp" line="+181"/>
        <source>port %1 is used by another app</source>
        <translation>Port %1 wird von einer anderen App verwendet</translation>
    </message>
</context>
<context>
    <name>StationNotices</name>
    <message>
        <location filename="../src/app/StationNotices.cpp" line="+9"/>
        <source>Telvane Server is off the air</source>
        <translation>Telvane Server sendet nicht mehr</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+2"/>
        <location line="+6"/>
        <location line="+11"/>
        <source>Open Telvane</source>
        <translation>Telvane öffnen</translation>
    </message>
    <message>
        <location line="-18"/>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Reconnect</source>
        <translation>Wieder verbinden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Video folder offline</source>
        <translation>Videoordner nicht erreichbar</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Back on the air</source>
        <translation>Wieder auf Sendung</translation>
    </message>
</context>
<context>
    <name>UnreadableStore</name>
    <message>
        <location filename="../src/settings/UnreadableStore.cpp" line="+44"/>
        <source>it is not a regular file</source>
        <translation>Sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it is larger than 1 MiB</source>
        <translation>Sie ist größer als 1 MiB</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Telvane Server started with its default settings</source>
        <translation>Telvane Server wurde mit den Standardeinstellungen gestartet</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Its settings file couldn&apos;t be read: %1. Settings you change now last until Telvane Server quits.</source>
        <translation>Die Einstellungsdatei konnte nicht gelesen werden: %1. Was Sie jetzt ändern, gilt nur, bis Telvane Server beendet wird.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Its settings file couldn&apos;t be read: %1. It was kept as “%2”.</source>
        <translation>Die Einstellungsdatei konnte nicht gelesen werden: %1. Sie wurde als „%2“ aufbewahrt.</translation>
    </message>
</context>
<context>
    <name>VolumeDiscovery</name>
    <message>
        <location filename="../src/library/VolumeDiscovery.cpp" line="+122"/>
        <source>Network share · %1</source>
        <translation>Netzwerkfreigabe · %1</translation>
    </message>
</context>
<context>
    <name>telvane::AppSettings</name>
    <message>
        <location filename="../src/settings/AppSettingsFiles.cpp" line="+143"/>
        <source>Couldn&apos;t save your settings: %1</source>
        <translation>Ihre Einstellungen konnten nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>the file could not be written</source>
        <translation>Die Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <location filename="../src/settings/AppSettingsSecrets.cpp" line="+29"/>
        <source>the viewer password</source>
        <translation>das Zuschauerpasswort</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>your Anthropic API key</source>
        <translation>Ihr Anthropic-API-Schlüssel</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the built-in Claude token</source>
        <translation>das eingebaute Claude-Token</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the TMDB token</source>
        <translation>das TMDB-Token</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the FTP password</source>
        <translation>das FTP-Passwort</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the server&apos;s sign-in secret</source>
        <translation>das Anmeldegeheimnis des Servers</translation>
    </message>
    <message>
        <location line="+178"/>
        <source>Couldn&apos;t save %1 in your keyring: %2</source>
        <translation>%1 konnte nicht in Ihrem Schlüsselbund gespeichert werden: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it did not say why</source>
        <translation>Ein Grund wurde nicht genannt</translation>
    </message>
</context>
<context>
    <name>telvane::AppWindowView</name>
    <message>
        <location filename="../src/shell/AppWindowView.cpp" line="+81"/>
        <source>Starting the server…</source>
        <translation>Der Server wird gestartet…</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Home</source>
        <translation>Start</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Reconnect</source>
        <translation>Wieder verbinden</translation>
    </message>
</context>
<context>
    <name>telvane::PageWindows</name>
    <message>
        <location filename="../src/windows/PageWindows.cpp" line="+44"/>
        <source>Telvane Admin</source>
        <translation>Telvane-Verwaltung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Telvane Player</source>
        <translation>Telvane Player</translation>
    </message>
</context>
<context>
    <name>telvane::ServerManager</name>
    <message>
        <location filename="../src/supervision/ServerManagerExit.cpp" line="+38"/>
        <source>Server stopped unexpectedly. Restarting in %1s…</source>
        <translation>Der Server wurde unerwartet beendet. Neustart in %1 s…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Server keeps crashing: %1. See the log.</source>
        <translation>Der Server stürzt immer wieder ab: %1. Siehe Protokoll.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server keeps crashing. See the log.</source>
        <translation>Der Server stürzt immer wieder ab. Siehe Protokoll.</translation>
    </message>
    <message>
        <location filename="../src/supervision/ServerManagerHealth.cpp" line="+70"/>
        <source>Server started but isn&apos;t answering on port %1 (%2).</source>
        <translation>Der Server wurde gestartet, antwortet aber nicht auf Port %1 (%2).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Server started but isn&apos;t answering on port %1.</source>
        <translation>Der Server wurde gestartet, antwortet aber nicht auf Port %1.</translation>
    </message>
    <message>
        <location filename="../src/supervision/ServerManagerKeepAwake.cpp" line="+16"/>
        <source>Telvane Server is serving channels</source>
        <translation>Telvane Server sendet Kanäle</translation>
    </message>
    <message>
        <location filename="../src/supervision/ServerManagerKeyring.cpp" line="+40"/>
        <source>Couldn&apos;t read the viewer password from the keyring, so the server isn&apos;t started.</source>
        <translation>Das Zuschauerpasswort konnte nicht aus dem Schlüsselbund gelesen werden, daher wird der Server nicht gestartet.</translation>
    </message>
    <message>
        <location filename="../src/supervision/ServerManagerLaunch.cpp" line="+80"/>
        <source>The bundled server is missing. Reinstall the app.</source>
        <translation>Der mitgelieferte Server fehlt. Installieren Sie die App neu.</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Port %1 and the next ten are in use by other apps. Pick another port in Settings.</source>
        <translation>Port %1 und die zehn folgenden werden von anderen Apps verwendet. Wählen Sie in den Einstellungen einen anderen Port.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Port %1 was in use by another app, so the server is on port %2 now. The Apple TV finds it on its own; a typed address needs :%2.</source>
        <translation>Port %1 wurde von einer anderen App verwendet, daher läuft der Server jetzt auf Port %2. Das Apple TV findet ihn von selbst; eine eingetippte Adresse braucht :%2.</translation>
    </message>
    <message>
        <location line="+104"/>
        <location line="+40"/>
        <source>Couldn&apos;t start the server: %1</source>
        <translation>Der Server konnte nicht gestartet werden: %1</translation>
    </message>
</context>
</TS>
