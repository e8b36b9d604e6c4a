<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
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
        <translation>Videoordner „%1“ ist nicht erreichbar: Seine Netzwerkfreigabe ist nicht verbunden</translation>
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
</TS>
