/*
 * Turns the state of the settings and the server, together with the values in the form, into the
 * texts, flags and buttons that the settings screen draws. Inputs::read first copies what is
 * needed out of the models; compute then works from that copy and the form and asks no model
 * again. The helpers each settle one text from their arguments alone, so a case can be tried
 * without a running server.
 */
#include "screens/SettingsContent.h"

#include "platform/X11TaskbarHints.h"
#include "screens/SettingsForm.h"
#include "settings/AppSettings.h"
#include "supervision/KeepAwake.h"
#include "supervision/Station.h"

#include <QRegularExpression>
#include <QUrl>

namespace telvane {

SettingsContent::Inputs SettingsContent::Inputs::read(const AppSettings& settings, Station& server)
{
    Inputs inputs;
    // Read once and used for both fields, so the host name and the address shown can't come from
    // two different moments. An address that doesn't parse gives an empty host name.
    inputs.lanURL = server.lanURL();
    // The address the server announces carries the one host name rule of the application.
    inputs.hostName = QUrl(inputs.lanURL).host();
    inputs.mediaRoot = settings.mediaRoot();
    inputs.hasMediaRoot = settings.hasMediaRoot();
    inputs.folderName = settings.folderName();
    inputs.folderOnline = settings.folderOnline();
    // The screen needs to know whether there is an address to remount from, not the address
    // itself.
    inputs.hasRemountURL = settings.remountURL().has_value();
    inputs.ftp = settings.ftp();
    inputs.aiToken = settings.aiToken();
    inputs.launchAtLogin = settings.launchAtLogin();
    inputs.showInDock = settings.showInDock();
    inputs.taskbarChoice = X11TaskbarHints::availableHere();
    inputs.keepAwake = settings.keepAwake();
    inputs.hasBattery = server.hasBattery();
    return inputs;
}

QString SettingsContent::folderStatus(const Inputs& inputs)
{
    // Checked first, because a folder that was never chosen isn't online either and would
    // otherwise be reported as offline.
    if (!inputs.hasMediaRoot)
        return tr("Choose the folder or drive with your videos");
    if (inputs.folderOnline)
        return tr("Connected");
    return inputs.hasRemountURL ? tr("Offline: its network share isn't connected")
                                : tr("Offline: is the drive plugged in?");
}

QString SettingsContent::webHost(const FtpSettings& ftp)
{
    // A public address typed without its scheme parses as a path with no host, and one that strict
    // parsing refuses has none either; in both cases the FTP host is shown instead.
    const QUrl url(ftp.publicURL, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host(QUrl::FullyEncoded) : QString();
    return host.isEmpty() ? ftp.host : host;
}

QString SettingsContent::webLocation(const FtpSettings& ftp)
{
    // Matches from "/k/" up to the next slash, so "/k/abc/tv" is shown as "/k/…/tv". The rest of
    // the address stays readable.
    static const QRegularExpression keySegment(QStringLiteral("/k/[^/]+"));
    QString location = ftp.publicURL.isEmpty() ? ftp.host : ftp.publicURL;
    return location.replace(keySegment, QStringLiteral("/k/…"));
}

QString SettingsContent::unreadSecretPlaceholder()
{
    return tr("Couldn't be read from your keyring: kept as it is unless you type");
}

QString SettingsContent::claudeStateFor(const QString& anthropicKey, const QString& aiToken)
{
    // A key of blanks counts as none, in line with SettingsForm::cleaned, which trims it away on
    // saving. The user's key comes before the built-in token; neither is tested here, just looked
    // for.
    if (!anthropicKey.trimmed().isEmpty())
        return tr("Your own key");
    return aiToken.isEmpty() ? tr("Built in (connects when the server starts)") : tr("Built in");
}

QString SettingsContent::keepAwakeNoteFor(KeepAwakeMode mode, bool hasBattery)
{
    QString note = mode == KeepAwakeMode::off
                       ? tr("The computer may sleep when idle, and the channels stop "
                            "until it wakes.")
                       : tr("Like Caffeine: the computer won't sleep on its own while "
                            "channels are on the air. The screen can still turn off.");
    // Added to either text, as closing the lid matters whatever the mode. The sentence brings its
    // own leading space, which a translation has to keep.
    if (hasBattery)
        note += tr(" On a laptop, closing the lid still puts it to sleep and stops the "
                   "channels; keep it open, or use it plugged in with an external "
                   "display.");
    return note;
}

QString SettingsContent::originalsNoteFor(const QString& originalsMode)
{
    // The comparison is exact, and any other value gets the text about the Trash.
    if (originalsMode == QLatin1String("keep"))
        return tr("Set aside in a \"Telvane Originals\" folder in your video folder, "
                  "once the converted copy is checked (it plays, and it's full "
                  "length). Delete or put them back from Home or setup.");
    return tr("Moved to the drive's Trash once the converted copy is checked. The "
              "space comes back when you empty the Trash; drag a file back before "
              "then. On a network share there's no Trash, so they're kept.");
}

// Port, Anthropic key and originals mode come from the form, so their texts follow unsaved edits.
// The web server row is drawn from the saved settings and changes once those do.
SettingsContent SettingsContent::compute(const Inputs& inputs, const SettingsForm& form)
{
    SettingsContent content;
    content.lanURL = inputs.lanURL;

    SourceRow& folder = content.folder;
    folder.symbol = QStringLiteral("folder.fill");
    folder.title = inputs.hasMediaRoot ? tr("%1 · Folder on this computer").arg(inputs.folderName)
                                       : tr("Folder on this computer");
    folder.location = inputs.mediaRoot.value_or(tr("None"));
    folder.status = folderStatus(inputs);
    // Having no folder yet is a normal state, not a problem; a chosen folder that can't be reached
    // is one.
    folder.statusIsProblem = inputs.hasMediaRoot && !inputs.folderOnline;
    if (inputs.hasMediaRoot) {
        // The two flags after a text are enabled and destructive, in that order. An offline folder
        // can't be opened in the file manager, but it can still be changed or removed.
        folder.buttons = {
            {Action::revealFolder, tr("Show in File Manager"), inputs.folderOnline},
            {Action::changeFolder, tr("Change…")},
            {Action::removeFolder, tr("Remove"), true, true},
        };
    } else {
        folder.buttons = {{Action::addFolder, tr("Add a Video Folder…")}};
    }

    SourceRow& web = content.web;
    const bool webSet = inputs.ftp.isSet();
    web.symbol = QStringLiteral("globe");
    web.title = webSet ? tr("%1 · Web server").arg(webHost(inputs.ftp)) : tr("Web server");
    web.location = webSet ? webLocation(inputs.ftp) : tr("None");
    web.status = webSet ? tr("Set up") : tr("Optional: fill in Web server library below");
    // With nothing set up the button list stays empty, so the row offers nothing to remove.
    if (webSet)
        web.buttons = {{Action::removeWeb, tr("Remove"), true, true}};

    content.launchAtLogin = inputs.launchAtLogin;
    content.showInDock = inputs.showInDock;
    // Where the desktop gives no choice, the stored value is still shown, but in a disabled box
    // with the note that explains why.
    content.showInDockEnabled = inputs.taskbarChoice;
    content.showInDockNote =
        inputs.taskbarChoice
            ? tr("Off: Telvane lives in the system tray only. On: its windows also "
                 "show in the taskbar (and in Alt-Tab) while one is open.")
            : tr("Not available on this desktop: Wayland windows always show in the "
                 "taskbar.");
    content.keepAwake = inputs.keepAwake;
    content.keepAwakeNote = keepAwakeNoteFor(inputs.keepAwake, inputs.hasBattery);
    content.appleTvAddress =
        tr("Apple TV address: http://%1:%2").arg(inputs.hostName).arg(form.port);
    content.claudeState = claudeStateFor(form.anthropicKey, inputs.aiToken);
    content.originalsNote = originalsNoteFor(form.originalsMode);
    return content;
}

} // namespace telvane
