#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace telvane {

// A preference file that is not read: one that is not a regular file (a FIFO would block the
// reading for ever, and the application with it) or that is larger than any file of ours can
// be (reading and parsing it would hold the start for seconds). It is moved out of the way
// before any part of the application opens the store, so that they all start from the
// defaults, and what the user sets from then on is saved again; the file itself is kept.
struct UnreadableStore
{
    static constexpr qint64 maxBytes = 1024 * 1024;

    // Where the file was.
    QString path;
    // Where it is kept now; empty when it could not be moved, and the store of this run is then
    // a private file that ends with the run.
    QString keptAs;
    // Why it is not read: "it is not a regular file" and the like, in English as the log has
    // it; the user reads it in the application's language.
    QString reason;

    // Looks at `path` without opening it, and moves it aside when it must not be read.
    static std::optional<UnreadableStore> setAside(const QString& path);
    // The preference file of this user, as the store finds it.
    static QString storePath();

    // What the user is told, and the line that is logged.
    QString summary() const;
    QString body() const;
    QString logLine() const;

    Q_DECLARE_TR_FUNCTIONS(UnreadableStore)
};

} // namespace telvane
