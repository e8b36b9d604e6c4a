#pragma once

#include "library/FolderSuggestion.h"

#include <QObject>
#include <QString>
#include <optional>

namespace telvane::SetupView {

// What the wizard learns about a picked folder.
struct Inspection
{
    QString path;
    quint64 generation = 0; // which call of FolderInspection::inspect this answers
    bool canSave = false;
    std::optional<Suggestion> suggestion;
};

// The write test and then the folder walk of `path`, both always, one after the other.
// Blocks on the file system.
Inspection inspectFolder(const QString& path, const WalkLimits& limits = {});

// Inspects picked folders off the main thread and hands each answer back on the thread this
// object lives in. Only the answer for the folder inspected last is delivered: picking another
// folder, or cancel(), makes any answer still on its way stale, and a stale answer is dropped.
class FolderInspection : public QObject
{
    Q_OBJECT

public:
    explicit FolderInspection(QObject* parent = nullptr, WalkLimits limits = {});

    // Starts inspecting `path`; an inspection still running for another folder is forgotten.
    void inspect(const QString& path);
    void cancel();

    bool isInspecting() const { return m_inspecting; }
    QString path() const { return m_path; }

signals:
    void finished(const telvane::SetupView::Inspection& inspection);

private:
    void deliver(const Inspection& inspection);

    const WalkLimits m_limits;
    quint64 m_generation = 0;
    bool m_inspecting = false;
    QString m_path;
};

} // namespace telvane::SetupView

Q_DECLARE_METATYPE(telvane::SetupView::Inspection)
