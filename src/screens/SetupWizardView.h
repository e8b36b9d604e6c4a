#pragma once

#include "screens/SetupContent.h"
#include "screens/SetupWizard.h"

#include <QPointer>
#include <QWidget>

#include <QFileDialog>

class QPushButton;

namespace telvane {

class AppSettings;
class Navigator;
class PageKeys;
class Station;

// The setup page: renders the wizard's content and hands its buttons, Return and Escape back to
// the wizard. The wizard, and with it every step taken, lives as long as this view.
class SetupWizardView : public QWidget
{
    Q_OBJECT

public:
    SetupWizardView(AppSettings& settings, Station& server, Navigator& navigator,
                    QWidget* parent = nullptr);
    // With the wizard's volume list and inspection replaced, for tests.
    SetupWizardView(AppSettings& settings, Station& server, Navigator& navigator,
                    SetupWizard::VolumeList volumes, SetupWizard::Inspector inspector,
                    QWidget* parent = nullptr);
    ~SetupWizardView() override;

    SetupWizard& wizard() { return *m_wizard; }
    // The open panel while it shows.
    QFileDialog* folderPanel() const { return m_panel; }

    // The folder the open panel starts in: the first that exists of the places where drives
    // are mounted, else the home folder.
    static QString panelStartFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void chooseFolder();
    void performKey(bool isDefault);
    QWidget* makeBody(const SetupContent& content, QPushButton** defaultButton);

    SetupWizard* m_wizard;
    PageKeys* m_keys = nullptr;
    QWidget* m_body = nullptr;
    SetupContent m_shown;
    bool m_hasShown = false;
    bool m_appeared = false;
    QPointer<QFileDialog> m_panel;
};

} // namespace telvane
