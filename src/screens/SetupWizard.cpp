/*
 * Holds the setup page's state and changes it on button actions, folder inspections and server
 * signals; after a change, `changed` tells the page to fetch content() again. A picked folder goes
 * through inspect to applyInspection, which either chooses it at once or stops at the read-only or
 * suggestion screen, where perform takes over. choose saves the folder and restarts the server,
 * and followServer opens the folder steps once it runs.
 */
#include "screens/SetupWizard.h"

#include "settings/AppSettings.h"
#include "supervision/Station.h"
#include "windows/Navigator.h"

namespace telvane {

SetupWizard::SetupWizard(AppSettings& settings, Station& server, Navigator& navigator,
                         VolumeList volumes, Inspector inspector, QObject* parent)
    : QObject(parent), m_settings(settings), m_server(server), m_navigator(navigator),
      m_volumes(std::move(volumes)), m_inspector(std::move(inspector))
{
    if (!m_volumes)
        m_volumes = [] {
            return SetupView::mountedVolumes();
        };
    if (!m_inspector) {
        // A child: when the page goes away, an answer still on its way finds no receiver.
        m_inspection = new SetupView::FolderInspection(this);
        QObject::connect(m_inspection, &SetupView::FolderInspection::finished, this,
                         &SetupWizard::applyInspection);
        m_inspector = [this](const QString& path) {
            m_inspection->inspect(path);
        };
    }
    QObject::connect(&m_server, &Station::statusChanged, this, &SetupWizard::followServer);
    QObject::connect(&m_server, &Station::addressChanged, this, &SetupWizard::changed);
    m_state.volumes = m_volumes();
}

SetupContent SetupWizard::content() const
{
    return SetupContent::compute(m_state, m_server.status(), m_server.lanURL());
}

void SetupWizard::reloadVolumes()
{
    m_state.volumes = m_volumes();
    emit changed();
}

void SetupWizard::inspect(const QString& path)
{
    // Set before the inspector is called: an answer that came back within the call would otherwise
    // find no matching path and be dropped.
    m_state.looking = path;
    emit changed();
    m_inspector(path);
}

void SetupWizard::applyInspection(const SetupView::Inspection& inspection)
{
    // Drops late answers. If A is picked and then B, `looking` is B and the answer for A is
    // ignored; after choose it is empty and matches no path.
    if (m_state.looking != inspection.path)
        return;
    m_state.looking.reset();
    if (!inspection.canSave) {
        m_state.readOnly = inspection.path;
    } else if (inspection.suggestion) {
        m_state.suggestion = inspection.suggestion;
    } else {
        choose(inspection.path);
        return;
    }
    emit changed();
}

// Takes a copy on purpose: perform passes a string inside m_state.suggestion, which the first
// reset destroys.
void SetupWizard::choose(QString path)
{
    m_state.suggestion.reset();
    m_state.looking.reset();
    m_settings.setMediaRoot(path);
    // Set before the restart, because followServer moves on only when a folder is chosen.
    m_state.chosen = path;
    emit changed();
    // A running or starting child is stopped and started again with the new folder.
    m_server.reload();
    m_server.restart();
}

void SetupWizard::perform(SetupContent::Action action)
{
    using Action = SetupContent::Action;
    switch (action) {
    case Action::chooseFolder:
        emit chooseFolderRequested();
        return;
    case Action::rescan:
        reloadVolumes();
        return;
    case Action::cancel:
        m_navigator.go(AppRouter::Page::home());
        return;
    case Action::back:
        if (m_state.readOnly) {
            m_state.readOnly.reset();
            reloadVolumes();
        } else {
            m_state.suggestion.reset();
            emit changed();
        }
        return;
    case Action::useAll:
        if (m_state.suggestion)
            choose(m_state.suggestion->picked);
        return;
    case Action::useSuggested:
        if (m_state.suggestion)
            choose(m_state.suggestion->folder);
        return;
    }
}

void SetupWizard::followServer()
{
    if (m_state.chosen && !m_state.openedBrowser &&
        m_server.status().kind() == Station::Status::Kind::running) {
        // Set before go(), so a status signal during the move cannot navigate twice; a later
        // restart does not pull the user back either.
        m_state.openedBrowser = true;
        m_navigator.go(AppRouter::Page::folderSteps());
    }
    emit changed();
}

} // namespace telvane
