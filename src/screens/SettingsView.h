#pragma once

#include "screens/SettingsContent.h"
#include "screens/SettingsForm.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace telvane {

class AppSettings;
class Navigator;
class Station;
class SourceCard;
class Workspace;

// The settings page of the main window. The two toggles, the keep-awake choice and the source
// removals act at once; the other fields edit form values that "Save & Restart Server" writes
// together. Redraws from the models' notifications; the form values are the view's own.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    // `navigator` leaves the page; `workspace` reveals the folder and opens the log, and may be
    // null where there is no desktop.
    SettingsView(AppSettings& settings, Station& server, Navigator& navigator, Workspace* workspace,
                 QWidget* parent = nullptr);

    SettingsContent content() const { return m_content; }
    SettingsForm form() const { return m_form; }
    // The confirmation on screen, if any.
    QMessageBox* confirmation() const { return m_confirmation; }

    void save();
    void cancel();
    void removeWebLibrary();
    void revealFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A source as a card; the card is made again when its set of buttons changes.
    struct SourceRowView
    {
        QVBoxLayout* holder = nullptr;
        SourceCard* card = nullptr;
        QList<QPushButton*> buttons;
        QList<SettingsContent::Action> actions;
    };

    // Building, one section each (SettingsView.cpp and SettingsViewForm.cpp).
    QFormLayout* addSection(QVBoxLayout* column, const QString& title);
    void addSourcesSection(QVBoxLayout* column);
    void addGeneralSection(QVBoxLayout* column);
    void addKeepAwakeSection(QVBoxLayout* column);
    void addNetworkSection(QVBoxLayout* column);
    void addViewersSection(QVBoxLayout* column);
    void addClaudeSection(QVBoxLayout* column);
    void addMovieSearchSection(QVBoxLayout* column);
    void addWebLibrarySection(QVBoxLayout* column);
    void addConvertingSection(QVBoxLayout* column);
    QWidget* makeButtonRow();
    void addSourceRow(QVBoxLayout* column, SourceRowView& row);
    static QLabel* addCaption(QFormLayout* form, const QString& text);
    QLineEdit* addTextField(QFormLayout* form, const QString& label, bool secure);
    QSpinBox* addPortField(QFormLayout* form, const QString& label);

    void redraw();
    void drawSourceRow(SourceRowView& row, const SettingsContent::SourceRow& content);
    // The source cards are made after the rest of the page: their buttons go after the address
    // in the Tab order, where they show.
    void orderSourceButtons();
    // Puts the form values into the fields, as when the page is shown.
    void showFormValues();
    void formEdited();
    // A field of a secret shows when its secret could not be read.
    void followSecretField(QLineEdit* field, const QString& account);
    void act(SettingsContent::Action action);
    void confirmRemoval(const QString& message, std::function<void()> remove);

    AppSettings& m_settings;
    Station& m_server;
    Navigator& m_navigator;
    Workspace* m_workspace;
    SettingsForm m_form;
    SettingsContent m_content;

    QLabel* m_lanURL = nullptr;
    QPushButton* m_copyButton = nullptr;
    SourceRowView m_folderRow;
    SourceRowView m_webRow;
    QCheckBox* m_launchAtLogin = nullptr;
    QCheckBox* m_showInDock = nullptr;
    QComboBox* m_keepAwake = nullptr;
    QLabel* m_showInDockNote = nullptr;
    QLabel* m_keepAwakeNote = nullptr;
    QSpinBox* m_port = nullptr;
    QLabel* m_appleTvAddress = nullptr;
    QLineEdit* m_viewerPassword = nullptr;
    QLabel* m_claudeState = nullptr;
    QLineEdit* m_anthropicKey = nullptr;
    QLineEdit* m_tmdbKey = nullptr;
    QLineEdit* m_ftpHost = nullptr;
    QSpinBox* m_ftpPort = nullptr;
    QLineEdit* m_ftpUser = nullptr;
    QLineEdit* m_ftpPassword = nullptr;
    QLineEdit* m_ftpIndexPath = nullptr;
    QLineEdit* m_ftpPublicURL = nullptr;
    QCheckBox* m_ftpSecure = nullptr;
    QComboBox* m_originals = nullptr;
    QLabel* m_originalsNote = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QList<std::pair<QLineEdit*, QString>> m_secretFields;
    QPointer<QMessageBox> m_confirmation;
    bool m_shown = false;
};

} // namespace telvane
