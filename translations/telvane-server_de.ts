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
    <name>Confirmation</name>
    <message>
        <location filename="../src/screens/Confirmation.cpp" line="+52"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ConnectWebContent</name>
    <message>
        <location filename="../src/screens/ConnectWebContent.cpp" line="+9"/>
        <source>Use at your own risk. Telvane doesn&apos;t host, watch over or support your web server: your host&apos;s limits, terms, bandwidth and uptime apply, and many shared hosts limit video. The library is public to anyone with its address unless your server restricts it. Connect tests the basics once; after that it either works or it doesn&apos;t.</source>
        <translation>Nutzung auf eigenes Risiko. Telvane betreibt, überwacht und betreut Ihren Webserver nicht: Es gelten die Grenzen, Bedingungen, Bandbreite und Verfügbarkeit Ihres Anbieters, und viele Webhoster schränken Videos ein. Die Bibliothek ist für alle öffentlich, die ihre Adresse kennen, sofern Ihr Server sie nicht beschränkt. Beim Verbinden wird das Grundlegende einmal geprüft; danach funktioniert es – oder eben nicht.</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>FTP host</source>
        <translation>FTP-Server</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Index file path</source>
        <translation>Pfad der Indexdatei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Public URL</source>
        <translation>Öffentliche URL</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Use FTPS</source>
        <translation>FTPS verwenden</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Edit Web Server</source>
        <translation>Webserver bearbeiten</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Connect Web Server</source>
        <translation>Webserver verbinden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>A library you keep on your own website: an FTP login that can write to a folder, and the HTTPS address that same folder is served at. Its channels and schedules live on the server, so connecting brings them all back. The password is kept in your keyring.</source>
        <translation>Eine Bibliothek auf Ihrer eigenen Website: ein FTP-Zugang, der in einen Ordner schreiben darf, und die HTTPS-Adresse, unter der dieser Ordner erreichbar ist. Ihre Kanäle und Sendepläne liegen auf dem Server, sodass beim Verbinden alle zurückkommen. Das Passwort wird in Ihrem Schlüsselbund aufbewahrt.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save and Test</source>
        <translation>Speichern und testen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Connect and Test</source>
        <translation>Verbinden und testen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Connecting and testing your web server…</source>
        <translation>Ihr Webserver wird verbunden und getestet…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Not working yet</source>
        <translation>Funktioniert noch nicht</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Your web server passed the checks. Open it from Home.</source>
        <translation>Ihr Webserver hat die Prüfungen bestanden. Öffnen Sie ihn unter „Start“.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fix what&apos;s marked and try again. The settings are saved either way.</source>
        <translation>Beheben Sie, was markiert ist, und versuchen Sie es erneut. Die Einstellungen sind in jedem Fall gespeichert.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Edit Settings</source>
        <translation>Einstellungen bearbeiten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Done</source>
        <translation>Fertig</translation>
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
    <name>HomeContent</name>
    <message>
        <location filename="../src/screens/HomeContent.cpp" line="+39"/>
        <source>Apple TVs on this Wi-Fi find this computer by themselves, or type</source>
        <translation>Apple TVs in diesem WLAN finden diesen Computer von selbst, oder geben Sie ein:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Where your videos are: a folder on this computer, or a library on your own web server. Nothing is uploaded from this computer.</source>
        <translation>Wo Ihre Videos liegen: in einem Ordner auf diesem Computer oder in einer Bibliothek auf Ihrem eigenen Webserver. Von diesem Computer wird nichts hochgeladen.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Stopping keeps the ones already done; the one in progress is discarded.</source>
        <translation>Beim Stoppen bleiben die fertigen Videos erhalten; das gerade umgewandelte wird verworfen.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Your files as they were before converting, set aside in “Telvane Originals”. Nothing there is on a channel.</source>
        <translation>Ihre Dateien, wie sie vor dem Umwandeln waren, beiseitegelegt in „Telvane Originals“. Nichts davon läuft auf einem Kanal.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Stopped</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Not on the air: add a source to start</source>
        <translation>Nicht auf Sendung: Fügen Sie eine Quelle hinzu, um zu beginnen</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Waiting for the keyring…</source>
        <translation>Warten auf den Schlüsselbund…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Starting…</source>
        <translation>Wird gestartet…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>On the air</source>
        <translation>Auf Sendung</translation>
    </message>
    <message>
        <location line="+17"/>
        <location line="+44"/>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <location line="-42"/>
        <source>Offline: its network share isn&apos;t connected</source>
        <translation>Nicht erreichbar: Die Netzwerkfreigabe ist nicht verbunden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Offline: is the drive plugged in?</source>
        <translation>Nicht erreichbar: Ist das Laufwerk angeschlossen?</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Folder on this computer</source>
        <translation>Ordner auf diesem Computer</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Converting for Apple TV · %1 of %2 done</source>
        <translation>Umwandeln für Apple TV · %1 von %2 fertig</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1%</source>
        <comment>a percentage</comment>
        <translation>%1&#xa0;%</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Another Telvane server on this computer is converting videos in this folder. This server converts once it has finished.</source>
        <translation>Ein anderer Telvane-Server auf diesem Computer wandelt gerade Videos in diesem Ordner um. Dieser Server wandelt um, sobald jener fertig ist.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The computer “%1” is converting videos in this folder. This server converts once it has finished.</source>
        <translation>Der Computer „%1“ wandelt gerade Videos in diesem Ordner um. Dieser Server wandelt um, sobald er fertig ist.</translation>
    </message>
    <message numerus="yes">
        <location line="+7"/>
        <source>Originals kept: %n file(s) · %1</source>
        <translation>
            <numerusform>Originale aufbewahrt: %n Datei · %1</numerusform>
            <numerusform>Originale aufbewahrt: %n Dateien · %1</numerusform>
        </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Web server</source>
        <translation>Webserver</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Connected when the server is running</source>
        <translation>Verbunden, sobald der Server läuft</translation>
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
<context>
    <name>OutputTail</name>
    <message>
        <location filename="../src/supervision/OutputTail.cpp" line="+181"/>
        <source>port %1 is used by another app</source>
        <translation>Port %1 wird von einer anderen App verwendet</translation>
    </message>
</context>
<context>
    <name>ScreenParts</name>
    <message>
        <location filename="../src/screens/ScreenParts.cpp" line="+140"/>
        <source>In progress</source>
        <translation>In Bearbeitung</translation>
    </message>
</context>
<context>
    <name>SettingsContent</name>
    <message>
        <location filename="../src/screens/SettingsContent.cpp" line="+38"/>
        <source>Choose the folder or drive with your videos</source>
        <translation>Wählen Sie den Ordner oder das Laufwerk mit Ihren Videos</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Offline: its network share isn&apos;t connected</source>
        <translation>Nicht erreichbar: Die Netzwerkfreigabe ist nicht verbunden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Offline: is the drive plugged in?</source>
        <translation>Nicht erreichbar: Ist das Laufwerk angeschlossen?</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Couldn&apos;t be read from your keyring: kept as it is unless you type</source>
        <translation>Im Schlüsselbund nicht lesbar: bleibt, bis Sie tippen</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Your own key</source>
        <translation>Ihr eigener Schlüssel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Built in (connects when the server starts)</source>
        <translation>Eingebaut (verbindet sich beim Serverstart)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Built in</source>
        <translation>Eingebaut</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The computer may sleep when idle, and the channels stop until it wakes.</source>
        <translation>Der Computer darf im Leerlauf in den Ruhezustand gehen; die Kanäle stoppen dann, bis er aufwacht.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Like Caffeine: the computer won&apos;t sleep on its own while channels are on the air. The screen can still turn off.</source>
        <translation>Wie Caffeine: Der Computer geht nicht von selbst in den Ruhezustand, solange Kanäle auf Sendung sind. Der Bildschirm darf sich trotzdem ausschalten.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source> On a laptop, closing the lid still puts it to sleep and stops the channels; keep it open, or use it plugged in with an external display.</source>
        <translation> Bei einem Laptop versetzt ihn das Zuklappen trotzdem in den Ruhezustand und stoppt die Kanäle; lassen Sie ihn offen oder nutzen Sie ihn am Netzteil mit externem Bildschirm.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Set aside in a &quot;Telvane Originals&quot; folder in your video folder, once the converted copy is checked (it plays, and it&apos;s full length). Delete or put them back from Home or setup.</source>
        <translation>Beiseitegelegt in einem Ordner „Telvane Originals“ in Ihrem Videoordner, sobald die umgewandelte Kopie geprüft ist (sie spielt ab und hat die volle Länge). Löschen oder zurücklegen können Sie sie unter „Start“ oder in der Einrichtung.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Moved to the drive&apos;s Trash once the converted copy is checked. The space comes back when you empty the Trash; drag a file back before then. On a network share there&apos;s no Trash, so they&apos;re kept.</source>
        <translation>In den Papierkorb des Laufwerks verschoben, sobald die umgewandelte Kopie geprüft ist. Der Platz wird frei, wenn Sie den Papierkorb leeren; ziehen Sie eine Datei vorher zurück, wenn Sie sie behalten möchten. Auf einer Netzwerkfreigabe gibt es keinen Papierkorb, dort werden sie aufbewahrt.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 · Folder on this computer</source>
        <translation>%1 · Ordner auf diesem Computer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Folder on this computer</source>
        <translation>Ordner auf diesem Computer</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+17"/>
        <source>None</source>
        <translation>Keiner</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Change…</source>
        <translation>Ändern…</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+13"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Add a Video Folder…</source>
        <translation>Videoordner hinzufügen…</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 · Web server</source>
        <translation>%1 · Webserver</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Web server</source>
        <translation>Webserver</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Set up</source>
        <translation>Eingerichtet</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Optional: fill in Web server library below</source>
        <translation>Optional: Füllen Sie unten „Webserver-Bibliothek“ aus</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Off: Telvane lives in the system tray only. On: its windows also show in the taskbar (and in Alt-Tab) while one is open.</source>
        <translation>Aus: Telvane lebt nur im Infobereich. Ein: Seine Fenster erscheinen auch in der Fensterleiste (und bei Alt+Tab), solange eines geöffnet ist.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not available on this desktop: Wayland windows always show in the taskbar.</source>
        <translation>Auf diesem Desktop nicht verfügbar: Wayland-Fenster erscheinen immer in der Fensterleiste.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Apple TV address: http://%1:%2</source>
        <translation>Adresse für Apple TV: http://%1:%2</translation>
    </message>
</context>
<context>
    <name>SetupContent</name>
    <message>
        <location filename="../src/screens/SetupContent.cpp" line="+41"/>
        <source>STEP 1 OF 5</source>
        <translation>SCHRITT 1 VON 5</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose your folder</source>
        <translation>Wählen Sie Ihren Ordner</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pick the drive or folder that holds your library. Telvane keeps its channel data on it too, so it travels with the drive.</source>
        <translation>Wählen Sie das Laufwerk oder den Ordner mit Ihrer Bibliothek. Telvane legt dort auch seine Kanaldaten ab, sodass sie mit dem Laufwerk mitreisen.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>No drives or network shares found. Plug in a drive, connect to a share in your file manager, or choose a folder below.</source>
        <translation>Keine Laufwerke oder Netzwerkfreigaben gefunden. Schließen Sie ein Laufwerk an, verbinden Sie sich im Dateimanager mit einer Freigabe oder wählen Sie unten einen Ordner.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Choose a Folder…</source>
        <translation>Ordner wählen…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Rescan</source>
        <translation>Erneut suchen</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+51"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="-43"/>
        <source>Use the “%1” folder?</source>
        <translation>Den Ordner „%1“ verwenden?</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n of the %1 videos on %2 are in %3. Using that folder keeps the rest of the drive out of your channels.</source>
        <translation>
            <numerusform>%n der %1 Videos auf %2 liegt in %3. Mit diesem Ordner bleibt der Rest des Laufwerks aus Ihren Kanälen heraus.</numerusform>
            <numerusform>%n der %1 Videos auf %2 liegen in %3. Mit diesem Ordner bleibt der Rest des Laufwerks aus Ihren Kanälen heraus.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+20"/>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <location line="-18"/>
        <source>Use All of %1</source>
        <translation>Alles auf %1 verwenden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Use “%1”</source>
        <translation>„%1“ verwenden</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Telvane can&apos;t save to “%1”</source>
        <translation>Telvane kann nicht in „%1“ speichern</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>It keeps your channels and its catalog in a hidden .telvane folder next to the videos, so the station travels with them. This folder is read-only.</source>
        <translation>Telvane legt Ihre Kanäle und seinen Katalog in einem versteckten Ordner .telvane neben den Videos ab, damit der Sender mit ihnen mitreist. Dieser Ordner ist schreibgeschützt.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>On a network share, connect with an account that can write to it (in your file manager: unmount it, then connect to the server again). Or pick another folder.</source>
        <translation>Verbinden Sie sich bei einer Netzwerkfreigabe mit einem Konto, das darauf schreiben darf (im Dateimanager: aushängen, dann erneut mit dem Server verbinden). Oder wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Setting up your station</source>
        <translation>Ihr Sender wird eingerichtet</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Using %1.</source>
        <translation>Verwendet wird %1.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Step 2 starts by itself once the server is up: it finds your videos, then you&apos;ll ready them for Apple TV, make channels, and tune in.</source>
        <translation>Schritt 2 beginnt von selbst, sobald der Server läuft: Er findet Ihre Videos, dann bereiten Sie sie für Apple TV vor, legen Kanäle an und schalten ein.</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Looking for videos in %1…</source>
        <translation>Videos in %1 werden gesucht…</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Server stopped</source>
        <translation>Server angehalten</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Starting the server…</source>
        <translation>Der Server wird gestartet…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Server running at %1</source>
        <translation>Server läuft unter %1</translation>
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
    <name>WebServerReport</name>
    <message>
        <location filename="../src/screens/WebServerReport.cpp" line="+13"/>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The server didn&apos;t start. See Show Log in Settings.</source>
        <translation>Der Server ist nicht gestartet. Siehe „Protokoll anzeigen“ in den Einstellungen.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The server couldn&apos;t run the test.</source>
        <translation>Der Server konnte den Test nicht ausführen.</translation>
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
        <location line="+203"/>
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
    <name>telvane::HomeView</name>
    <message>
        <location filename="../src/screens/HomeView.cpp" line="+163"/>
        <source>Sources</source>
        <translation>Quellen</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Start Server</source>
        <translation>Server starten</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Starting…</source>
        <translation>Wird gestartet…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop Server</source>
        <translation>Server stoppen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Restart Server</source>
        <translation>Server neu starten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+90"/>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <location line="-88"/>
        <location line="+67"/>
        <source>Show in File Manager</source>
        <translation>Im Dateimanager zeigen</translation>
    </message>
    <message>
        <location line="-57"/>
        <source>Reconnect</source>
        <translation>Wieder verbinden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Change Folder…</source>
        <translation>Ordner wechseln…</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+6"/>
        <location line="+71"/>
        <location line="+5"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location line="-80"/>
        <location line="+77"/>
        <source>Remove this source?</source>
        <translation>Diese Quelle entfernen?</translation>
    </message>
    <message>
        <location line="-76"/>
        <source>This computer stops serving its videos until you add a folder. Nothing is deleted: the videos and your channels stay in the folder, and adding it again brings them back.</source>
        <translation>Dieser Computer stellt seine Videos nicht mehr bereit, bis Sie einen Ordner hinzufügen. Nichts wird gelöscht: Die Videos und Ihre Kanäle bleiben im Ordner, und wenn Sie ihn wieder hinzufügen, sind sie wieder da.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Delete…</source>
        <translation>Löschen…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Delete the originals?</source>
        <translation>Die Originale löschen?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>These are your files as they were before converting. Deleting them can&apos;t be undone. The converted copies stay and keep playing.</source>
        <translation>Das sind Ihre Dateien, wie sie vor dem Umwandeln waren. Das Löschen kann nicht rückgängig gemacht werden. Die umgewandelten Kopien bleiben und laufen weiter.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Edit…</source>
        <translation>Bearbeiten…</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Its settings and password are cleared from this computer. Nothing on the web server is deleted.</source>
        <translation>Seine Einstellungen und sein Passwort werden von diesem Computer entfernt. Auf dem Webserver wird nichts gelöscht.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Choose Local Folder</source>
        <translation>Lokalen Ordner wählen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>A folder or drive on this computer, set up in five short steps.</source>
        <translation>Ein Ordner oder Laufwerk auf diesem Computer, eingerichtet in fünf kurzen Schritten.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Connect Web Server</source>
        <translation>Webserver verbinden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>A library you keep on your own website, over FTP.</source>
        <translation>Eine Bibliothek auf Ihrer eigenen Website, über FTP.</translation>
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
        <location filename="../src/supervision/ServerManagerKeyring.cpp" line="+43"/>
        <source>Couldn&apos;t read the viewer password from the keyring, so the server isn&apos;t started.</source>
        <translation>Das Zuschauerpasswort konnte nicht aus dem Schlüsselbund gelesen werden, daher wird der Server nicht gestartet.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Couldn&apos;t read the viewer password from the secrets file, so the server isn&apos;t started: %1.</source>
        <translation>Das Zuschauerpasswort konnte nicht aus der Geheimnisdatei gelesen werden, daher wird der Server nicht gestartet: %1.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Couldn&apos;t read the viewer password from the secrets file %1, so the server isn&apos;t started.</source>
        <translation>Das Zuschauerpasswort konnte nicht aus der Geheimnisdatei %1 gelesen werden, daher wird der Server nicht gestartet.</translation>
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
        <location line="+105"/>
        <location line="+40"/>
        <source>Couldn&apos;t start the server: %1</source>
        <translation>Der Server konnte nicht gestartet werden: %1</translation>
    </message>
</context>
<context>
    <name>telvane::SettingsView</name>
    <message>
        <location filename="../src/screens/SettingsView.cpp" line="+123"/>
        <source>Sources</source>
        <translation>Quellen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>This computer on your network</source>
        <translation>Dieser Computer im Netzwerk</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Apple TVs on the same Wi-Fi find this computer by themselves; this is the address to type if one doesn&apos;t.</source>
        <translation>Apple TVs im selben WLAN finden diesen Computer von selbst; diese Adresse geben Sie ein, falls eines ihn nicht findet.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start Telvane Server at login</source>
        <translation>Telvane Server bei der Anmeldung starten</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Show in the taskbar while a window is open</source>
        <translation>In der Fensterleiste zeigen, solange ein Fenster offen ist</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Keep awake</source>
        <translation>Wach halten</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Keep this computer awake</source>
        <translation>Diesen Computer wach halten</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Show Log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Save &amp;&amp; Restart Server</source>
        <translation>Speichern &amp;&amp; Server neu starten</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>This computer stops serving its videos until you add a folder. Nothing is deleted: the videos and your channels stay in the folder, and adding it again brings them back.</source>
        <translation>Dieser Computer stellt seine Videos nicht mehr bereit, bis Sie einen Ordner hinzufügen. Nichts wird gelöscht: Die Videos und Ihre Kanäle bleiben im Ordner, und wenn Sie ihn wieder hinzufügen, sind sie wieder da.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Its settings and password are cleared from this computer. Nothing on the web server is deleted.</source>
        <translation>Seine Einstellungen und sein Passwort werden von diesem Computer entfernt. Auf dem Webserver wird nichts gelöscht.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Remove this source?</source>
        <translation>Diese Quelle entfernen?</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <location filename="../src/screens/SettingsViewForm.cpp" line="+64"/>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+41"/>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Viewers</source>
        <translation>Zuschauer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Viewer password (optional)</source>
        <translation>Zuschauerpasswort (optional)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>If set, the Apple TV app and web player ask for it. Leave blank for an open home network.</source>
        <translation>Wenn gesetzt, fragen die Apple-TV-App und der Web-Player danach. Für ein offenes Heimnetz leer lassen.</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+3"/>
        <location line="+1"/>
        <source>Claude</source>
        <translation>Claude</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Your own Anthropic API key (optional)</source>
        <translation>Eigener Anthropic-API-Schlüssel (optional)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Claude is built in: channel ideas, Fill details and the guide host need nothing set up, within a daily allowance. Add a key only to use your own Anthropic account instead.</source>
        <translation>Claude ist eingebaut: Kanalideen, „Details ausfüllen“ und der Moderator der Programmübersicht brauchen keine Einrichtung, im Rahmen eines täglichen Kontingents. Fügen Sie nur dann einen Schlüssel hinzu, wenn Sie stattdessen Ihr eigenes Anthropic-Konto nutzen möchten.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Movie search (optional)</source>
        <translation>Filmsuche (optional)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>TMDB API Read Access Token</source>
        <translation>TMDB-API-Lesezugriffstoken</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>For Find in the admin: movie search, posters and where to watch. Free at %1 → Settings → API. Kept in your keyring.</source>
        <translation>Für „Suchen“ in der Verwaltung: Filmsuche, Poster und wo ein Film zu sehen ist. Kostenlos unter %1 → Einstellungen → API. Wird in Ihrem Schlüsselbund aufbewahrt.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Web server library (optional)</source>
        <translation>Webserver-Bibliothek (optional)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>FTP host</source>
        <translation>FTP-Server</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Index file path</source>
        <translation>Pfad der Indexdatei</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Public URL</source>
        <translation>Öffentliche URL</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Use FTPS</source>
        <translation>FTPS verwenden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>For videos kept on your own website. Choose &quot;Remote&quot; on the admin Source page to scan them and build channels, Claude&apos;s ideas included. The password is kept in your keyring.</source>
        <translation>Für Videos auf Ihrer eigenen Website. Wählen Sie „Remote“ auf der Seite „Quelle“ der Verwaltung, um sie einzulesen und Kanäle zu bauen, mit Claudes Ideen. Das Passwort wird in Ihrem Schlüsselbund aufbewahrt.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Converting</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Keep them</source>
        <translation>Behalten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move them to the Trash</source>
        <translation>In den Papierkorb verschieben</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>After converting, the originals</source>
        <translation>Nach dem Umwandeln die Originale</translation>
    </message>
</context>
<context>
    <name>telvane::SetupWizardView</name>
    <message>
        <location filename="../src/screens/SetupWizardView.cpp" line="+75"/>
        <source>Choose a Video Folder</source>
        <translation>Videoordner wählen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Use This Folder</source>
        <translation>Diesen Ordner verwenden</translation>
    </message>
</context>
</TS>
