/*
 * Works out what the home page displays from the server's status, the configured sources and their
 * statistics, and returns it as plain values. compute first lets the status choose the control,
 * the text and the tone, then gives the folder and the web server a card where they are set up and
 * a tile where they aren't. The static helpers supply host names, sizes and fixed texts, and
 * toneColor turns the chosen tone into a colour of the palette. Nothing is kept between calls.
 */
#include "screens/HomeContent.h"

#include "screens/widgets/StatusColors.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

namespace telvane {

namespace {

using Kind = Station::Status::Kind;

} // namespace

QString HomeContent::webHost(const FtpSettings& ftp)
{
    // Strict parsing doesn't repair a malformed address, so that one falls back to the FTP host.
    // So does "example.com/media": without a scheme it is a valid URL, but all path and no host.
    const QUrl url(ftp.publicURL, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        return url.host(QUrl::FullyEncoded);
    return ftp.host;
}

QString HomeContent::webLocation(const FtpSettings& ftp)
{
    static const QRegularExpression keySegment(QStringLiteral("/k/[^/]+"));
    QString location = ftp.publicURL.isEmpty() ? ftp.host : ftp.publicURL;
    return location.replace(keySegment, QStringLiteral("/k/…"));
}

QString HomeContent::fileSize(qint64 bytes)
{
    // SI units count in thousands, with one decimal: 1500000 bytes read "1.5 MB" in an English
    // locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString HomeContent::lanPrefix()
{
    return tr("Apple TVs on this Wi-Fi find this computer by themselves, or type");
}

QString HomeContent::intro()
{
    return tr("Where your videos are: a folder on this computer, or a library on your own web "
              "server. Nothing is uploaded from this computer.");
}

QString HomeContent::conversionNote()
{
    return tr("Stopping keeps the ones already done; the one in progress is discarded.");
}

QString HomeContent::originalsNote()
{
    return tr("Your files as they were before converting, set aside in “Telvane Originals”. "
              "Nothing there is on a channel.");
}

HomeContent HomeContent::compute(const Inputs& inputs, const HomeStats& stats)
{
    HomeContent content;
    // A root that is set but empty counts as no folder.
    const bool hasFolder = inputs.mediaRoot && !inputs.mediaRoot->isEmpty();
    const bool hasWeb = inputs.ftp.isSet();
    const bool anySource = hasFolder || hasWeb;
    const bool running = inputs.status.kind() == Kind::running;

    switch (inputs.status.kind()) {
    case Kind::stopped:
        // Without a source there is nothing to serve, so no start button is offered.
        content.serverControl = anySource ? ServerControl::start : ServerControl::none;
        content.statusText =
            anySource ? tr("Stopped") : tr("Not on the air: add a source to start");
        content.statusTone = Tone::secondary;
        break;
    case Kind::starting:
        content.serverControl = ServerControl::progress;
        content.statusText = inputs.keyringWait == Station::KeyringWait::waiting
                                 ? tr("Waiting for the keyring…")
                                 : tr("Starting…");
        content.statusTone = Tone::yellow;
        break;
    case Kind::running:
        content.serverControl = ServerControl::stop;
        content.statusText = tr("On the air");
        content.statusTone = Tone::green;
        // The address is passed on in this state alone; in the others the field keeps its default.
        content.lanURL = inputs.lanURL;
        break;
    case Kind::failed:
        // The keyring's failure is no server's: there is no log to show, only asking again.
        content.serverControl = inputs.keyringWait == Station::KeyringWait::failed
                                    ? ServerControl::retry
                                    : ServerControl::showLogAndRestart;
        // The one state whose text comes from the status itself instead of a fixed sentence.
        content.statusText = inputs.status.message();
        content.statusTone = Tone::orange;
        break;
    }

    content.showIntro = !anySource;
    if (hasFolder) {
        FolderCard folder;
        QString status = tr("Connected");
        if (!inputs.folderOnline)
            status = inputs.hasRemountURL ? tr("Offline: its network share isn't connected")
                                          : tr("Offline: is the drive plugged in?");
        folder.card = {QStringLiteral("folder.fill"),
                       inputs.folderName,
                       tr("Folder on this computer"),
                       inputs.mediaRoot.value_or(QString()),
                       status,
                       stats.folderStats,
                       !inputs.folderOnline};
        // The two depend on different things: opening needs the running server, showing needs the
        // folder to be reachable. An offline folder on a running server can be opened but not
        // shown.
        folder.openEnabled = running;
        folder.showEnabled = inputs.folderOnline;
        folder.reconnect = inputs.hasRemountURL && !inputs.folderOnline;
        content.folder = folder;

        // This server's own conversion comes first; one elsewhere is mentioned just when there is
        // none here. An empty host name stands for another server on this same computer. With 3 of
        // 12 done at 25 percent, the row holds the counts, "25%" and the number 25, which is held
        // between 0 and 100.
        if (const auto& converting = stats.converting) {
            content.conversion = ConversionRow{tr("Converting for Apple TV · %1 of %2 done")
                                                   .arg(converting->done)
                                                   .arg(converting->total),
                                               tr("%1%", "a percentage").arg(converting->percent),
                                               qBound(0, converting->percent, 100)};
        } else if (const auto& host = stats.convertingElsewhere) {
            // Whole sentences, so that a language can order the words its own way.
            content.convertingElsewhere =
                host->isEmpty() ? tr("Another Telvane server on this computer is converting videos "
                                     "in this folder. This server converts once it has finished.")
                                : tr("The computer “%1” is converting videos in this folder. This "
                                     "server converts once it has finished.")
                                      .arg(*host);
        }
        // Hidden while this server converts, though not while another one does. A count of zero
        // gives no row.
        if (!stats.converting && stats.originals && stats.originals->files >= 1) {
            const auto& kept = *stats.originals;
            content.originals =
                OriginalsRow{tr("Originals kept: %n file(s) · %1", nullptr, int(kept.files))
                                 .arg(fileSize(kept.bytes))};
        }
    }
    if (hasWeb) {
        WebCard web;
        // The status follows the server's state alone, as no test of the web server is among the
        // inputs, and the last flag, which marks an offline folder on the other card, is always
        // false here.
        web.card = {QStringLiteral("globe"),
                    webHost(inputs.ftp),
                    tr("Web server"),
                    webLocation(inputs.ftp),
                    running ? tr("Connected") : tr("Connected when the server is running"),
                    stats.webStats,
                    false};
        web.openEnabled = running;
        content.web = web;
    }
    // A tile stands in for a missing card: with both sources set up neither tile shows, with none
    // both do.
    content.folderTile = !hasFolder;
    content.webTile = !hasWeb;
    return content;
}

QColor toneColor(HomeContent::Tone tone, const QPalette& palette)
{
    switch (tone) {
    case HomeContent::Tone::secondary:
        return StatusColors::secondary(palette);
    case HomeContent::Tone::yellow:
        return StatusColors::yellow(palette);
    case HomeContent::Tone::green:
        return StatusColors::green(palette);
    case HomeContent::Tone::orange:
        return StatusColors::orange(palette);
    }
    // Reached just for a value outside the enum. Without a default case, the compiler can warn
    // when a new tone isn't handled.
    return {};
}

} // namespace telvane
