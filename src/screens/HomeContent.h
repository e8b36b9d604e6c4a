#pragma once

#include "library/HomeStats.h"
#include "screens/widgets/SourceCard.h"
#include "settings/FtpSettings.h"
#include "supervision/Station.h"

#include <QColor>
#include <QCoreApplication>
#include <QString>
#include <optional>

namespace telvane {

// Everything the home page shows, computed from the models and the statistics: texts, which
// rows, cards, tiles and buttons exist, which buttons are enabled, and the colours by meaning.
// HomeView renders it and performs the actions.
struct HomeContent
{
    // The models' state the page reads.
    struct Inputs
    {
        Station::Status status;
        Station::KeyringWait keyringWait = Station::KeyringWait::none;
        QString lanURL;
        std::optional<QString> mediaRoot;
        QString folderName;
        bool folderOnline = false;
        bool hasRemountURL = false;
        FtpSettings ftp;
    };

    enum class ServerControl { none, start, progress, stop, showLogAndRestart, retry };
    enum class Tone { secondary, yellow, green, orange };

    struct FolderCard
    {
        SourceCard::Content card;
        bool openEnabled = false;
        bool showEnabled = false;
        bool reconnect = false;
        bool operator==(const FolderCard&) const = default;
    };
    struct WebCard
    {
        SourceCard::Content card;
        bool openEnabled = false;
        bool operator==(const WebCard&) const = default;
    };
    struct ConversionRow
    {
        QString title;
        QString percentText;
        // For the progress bar, kept within 0 to 100.
        int percent = 0;
        bool operator==(const ConversionRow&) const = default;
    };
    struct OriginalsRow
    {
        QString title;
        bool operator==(const OriginalsRow&) const = default;
    };

    ServerControl serverControl = ServerControl::none;
    QString statusText;
    Tone statusTone = Tone::secondary;
    // The LAN address row, only while running.
    std::optional<QString> lanURL;
    bool showIntro = false;
    std::optional<FolderCard> folder;
    std::optional<ConversionRow> conversion;
    std::optional<OriginalsRow> originals;
    // Which computer converts in the folder, when it is not this server.
    std::optional<QString> convertingElsewhere;
    std::optional<WebCard> web;
    bool folderTile = false;
    bool webTile = false;

    bool operator==(const HomeContent&) const = default;

    static HomeContent compute(const Inputs& inputs, const HomeStats& stats);

    // The web card's name: the public address's host, else the FTP host.
    static QString webHost(const FtpSettings& ftp);
    // The web card's location, the key segment after "/k/" never shown.
    static QString webLocation(const FtpSettings& ftp);
    // A byte count as the file manager shows it, in decimal units ("1.2 GB").
    static QString fileSize(qint64 bytes);

    // The fixed texts the view shows as they stand.
    static QString lanPrefix();
    static QString intro();
    static QString conversionNote();
    static QString originalsNote();

    Q_DECLARE_TR_FUNCTIONS(HomeContent)
};

QColor toneColor(HomeContent::Tone tone, const QPalette& palette);

} // namespace telvane
