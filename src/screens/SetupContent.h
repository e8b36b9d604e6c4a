#pragma once

#include "library/FolderSuggestion.h"
#include "library/VolumeDiscovery.h"
#include "supervision/Station.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

namespace telvane {

// The wizard's own state; it lives and dies with the setup page.
struct SetupState
{
    QList<SetupView::Volume> volumes;
    // Once set, the on-air screen shows for the rest of the page's life.
    std::optional<QString> chosen;
    // Whether the router has been moved on to the folder steps.
    bool openedBrowser = false;
    std::optional<QString> looking;
    std::optional<SetupView::Suggestion> suggestion;
    std::optional<QString> readOnly;
};

// A line with one part in bold, kept apart so that a folder name is never read as markup.
struct EmphasisedText
{
    QString before;
    QString bold;
    QString after;

    QString plain() const { return before + bold + after; }
    friend bool operator==(const EmphasisedText&, const EmphasisedText&) = default;
};

// What the setup page shows, as a pure function of the wizard's state and the server's.
struct SetupContent
{
    enum class Screen { onAir, cantWrite, confirm, looking, picker };
    enum class Action { chooseFolder, rescan, cancel, back, useAll, useSuggested };
    // Colours by meaning; secondary follows the palette.
    enum class Tone { secondary, green, orange };

    struct Button
    {
        QString label;
        Action action;
        bool isDefault = false; // Return
        bool isCancel = false;  // Escape
        friend bool operator==(const Button&, const Button&) = default;
    };

    struct VolumeRow
    {
        QString id;
        QString symbol;
        QString name;
        QString detail;
        friend bool operator==(const VolumeRow&, const VolumeRow&) = default;
    };

    struct StatusLine
    {
        QString text;
        QString symbol; // empty with the spinner
        Tone tone = Tone::secondary;
        bool spinner = false;
        friend bool operator==(const StatusLine&, const StatusLine&) = default;
    };

    Screen screen = Screen::picker;
    QString caption; // the small line above the title
    QString title;
    QString titleSymbol;
    // Lines in the secondary colour under the title, or the one line of the looking screen.
    QStringList notes;
    // The bold-marked line of the confirm and on-air screens.
    std::optional<EmphasisedText> emphasised;
    // The confirm screen's line is in the secondary colour, the on-air screen's in the text's.
    bool emphasisedIsSecondary = false;
    // The full path in a small caption.
    QString path;
    std::optional<StatusLine> status;
    // The picker's rows, or its label with its symbol when there are none.
    QList<VolumeRow> rows;
    QString emptyText;
    QString emptySymbol;
    bool spinner = false; // the looking screen
    // Buttons before and after the row's flexible space.
    QList<Button> leading;
    QList<Button> trailing;

    static SetupContent compute(const SetupState& state, const Station::Status& status,
                                const QString& lanURL);
    static StatusLine statusLine(const Station::Status& status, const QString& lanURL);
    static QString symbolFor(SetupView::Volume::Kind kind);

    friend bool operator==(const SetupContent&, const SetupContent&) = default;

    Q_DECLARE_TR_FUNCTIONS(SetupContent)
};

} // namespace telvane
