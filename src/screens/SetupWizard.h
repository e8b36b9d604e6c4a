#pragma once

#include "library/FolderInspection.h"
#include "screens/SetupContent.h"

#include <QObject>
#include <functional>

namespace telvane {

class AppSettings;
class Navigator;
class Station;

// The setup wizard's state and steps, free of any widget: pick a volume or folder, inspect it,
// confirm a suggested subfolder or refuse a read-only one, then make the choice the media root
// and put the server on the air. One wizard lives as long as the setup page shows.
class SetupWizard : public QObject
{
    Q_OBJECT

public:
    using VolumeList = std::function<QList<SetupView::Volume>()>;
    // Starts inspecting a folder; its answer must come back through applyInspection.
    using Inspector = std::function<void(const QString& path)>;

    // Without `volumes` the machine's mounted volumes are listed; without `inspector` the
    // inspection runs in the background. `navigator` leaves the wizard when it is done.
    SetupWizard(AppSettings& settings, Station& server, Navigator& navigator,
                VolumeList volumes = {}, Inspector inspector = {}, QObject* parent = nullptr);

    const SetupState& state() const { return m_state; }
    SetupContent content() const;

    void reloadVolumes();
    void inspect(const QString& path);
    void applyInspection(const SetupView::Inspection& inspection);
    // By value: the path may be a member of the state this clears.
    void choose(QString path);
    // The button of the content.
    void perform(SetupContent::Action action);

signals:
    void changed();
    // The user asked to pick any folder: the view opens its folder panel.
    void chooseFolderRequested();

private:
    void followServer();

    AppSettings& m_settings;
    Station& m_server;
    Navigator& m_navigator;
    VolumeList m_volumes;
    Inspector m_inspector;
    SetupView::FolderInspection* m_inspection = nullptr;
    SetupState m_state;
};

} // namespace telvane
