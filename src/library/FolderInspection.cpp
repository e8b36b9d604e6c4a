#include "FolderInspection.h"

#include "library/WriteTest.h"

#include <thread>

namespace telvane::SetupView {

namespace {

// Carries one answer from its worker thread to the main thread. A queued signal is what makes
// the hand-over safe: a receiver that is destroyed meanwhile is disconnected under Qt's lock and
// its pending answer is discarded.
class InspectionCourier : public QObject
{
    Q_OBJECT

signals:
    void delivered(const telvane::SetupView::Inspection& inspection);
};

} // namespace

Inspection inspectFolder(const QString& path, const WalkLimits& limits)
{
    Inspection inspection;
    inspection.path = path;
    inspection.canSave = canSaveData(path);
    inspection.suggestion = videoFolderSuggestion(path, limits);
    return inspection;
}

FolderInspection::FolderInspection(QObject* parent, WalkLimits limits)
    : QObject(parent), m_limits(limits)
{}

void FolderInspection::inspect(const QString& path)
{
    const quint64 generation = ++m_generation;
    m_inspecting = true;
    m_path = path;

    auto* courier = new InspectionCourier;
    connect(courier, &InspectionCourier::delivered, this, &FolderInspection::deliver,
            Qt::QueuedConnection);
    // Detached: quitting must not wait for the walk of a slow share, and the worker touches
    // nothing but the folder and its courier.
    std::thread([courier, path, generation, limits = m_limits] {
        Inspection inspection = inspectFolder(path, limits);
        inspection.generation = generation;
        emit courier->delivered(inspection);
        courier->deleteLater();
    }).detach();
}

void FolderInspection::cancel()
{
    ++m_generation;
    m_inspecting = false;
}

void FolderInspection::deliver(const Inspection& inspection)
{
    if (inspection.generation != m_generation)
        return;
    m_inspecting = false;
    emit finished(inspection);
}

} // namespace telvane::SetupView

#include "FolderInspection.moc"
