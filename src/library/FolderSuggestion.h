#pragma once

#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

// The setup wizard's folder walk, free of any widget.
namespace telvane::SetupView {

// A subfolder of the picked folder that holds nearly all of its videos.
struct Suggestion
{
    QString picked; // the walked path, exactly as passed in
    QString folder; // picked with the subfolder's name appended
    qint64 videosInFolder = 0;
    qint64 videosTotal = 0;

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// Bounds of the walk, so that a picked drive of any size answers in time. Tests may pass
// smaller ones.
struct WalkLimits
{
    qint64 maxEntries = 300'000;
    std::chrono::milliseconds timeLimit{8000};
    // The clock is read only every this many entries.
    qint64 clockEvery = 1000;
};

// Lower-case file-name extensions that count as video.
const QSet<QString>& videoExtensions();

// Walks `path` (hidden entries and "Telvane Originals" skipped, symbolic links not followed) and
// suggests the first-level subfolder that holds at least 90 % of the videos found. None for a
// folder with fewer than two visible entries, without videos in subfolders, or that cannot be
// read. A walk cut short by its limits decides on what it counted.
std::optional<Suggestion> videoFolderSuggestion(const QString& path, const WalkLimits& limits = {});

// The videos found by the same walk in all of `path`; none when it cannot be read. A walk cut
// short by its limits gives what it counted.
std::optional<qint64> videosIn(const QString& path, const WalkLimits& limits = {});

} // namespace telvane::SetupView
