#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace telvane {

// What the home screen knows of the running server's libraries: the statistics lines of the two
// source cards, a conversion batch in progress and the originals set aside. The rules by which
// the server's JSON answers become these values are here, apart from the requests.
struct HomeStats
{
    struct Converting
    {
        int done = 0;
        int total = 0;
        int percent = 0;
        bool operator==(const Converting&) const = default;
    };
    struct Originals
    {
        int files = 0;
        qint64 bytes = 0;
        bool operator==(const Originals&) const = default;
    };

    std::optional<QString> folderStats;
    std::optional<QString> webStats;
    std::optional<Converting> converting;
    std::optional<Originals> originals;
    // Another server converts in the folder: the name of its computer, empty when it is this one.
    std::optional<QString> convertingElsewhere;

    bool operator==(const HomeStats&) const = default;

    // The server is not running: the statistics lines go, the rows stay as last read.
    void serverNotRunning();
    // No video folder is set: there is nothing to convert nor originals to keep.
    void noVideoFolder();
    // The answer of "api/setup"; absent when the request failed.
    void takeSetupAnswer(const std::optional<QByteArray>& body);
    // The answer of "api/channels?source=remote"; absent when the request failed.
    void takeWebChannelsAnswer(const std::optional<QByteArray>& body);

    // The fraction done as a whole percentage, truncated; 0 when it is not a finite number or
    // does not fit.
    static int percentOf(double progress);

    Q_DECLARE_TR_FUNCTIONS(HomeStats)
};

} // namespace telvane
