/*
 * Builds the settings page and keeps it in step with the settings, the server and its own copy of
 * the form values. The constructor loads the form, creates the sections, fills the fields and then
 * connects the models' change signals to redraw, which computes a fresh SettingsContent and writes
 * it into the widgets. Values take two ways out: the login, taskbar and keep-awake controls write
 * to the settings at once, while the form's values wait for save. Buttons of the source rows
 * arrive in act, and removals pass through confirmRemoval before a model is touched. The widgets
 * that redraw writes to must exist before its first call.
 */
#include "screens/SettingsView.h"

#include "platform/Workspace.h"
#include "screens/Confirmation.h"
#include "screens/PageKeys.h"
#include "screens/widgets/ButtonRole.h"
#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/RoundedPanel.h"
#include "screens/widgets/ScrollToFocus.h"
#include "screens/widgets/WheelGuard.h"
#include "settings/AppSettings.h"
#include "supervision/Station.h"
#include "windows/Navigator.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace telvane {

// The settings and the server are used by reference for the view's whole life and must outlive it.
// The workspace may be null; the actions that need it then do nothing.
SettingsView::SettingsView(AppSettings& settings, Station& server, Navigator& navigator,
                           Workspace* workspace, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_server(server), m_navigator(navigator),
      m_workspace(workspace), m_form(SettingsForm::load(settings))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    // Lets the content follow the width of the viewport, so that long captions wrap instead of
    // running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ScrollToFocus::follow(scroll);
    auto* sections = new QWidget;
    auto* column = new QVBoxLayout(sections);
    column->setContentsMargins(20, 16, 20, 8);
    column->setSpacing(6);
    addSourcesSection(column);
    addGeneralSection(column);
    addKeepAwakeSection(column);
    addNetworkSection(column);
    addViewersSection(column);
    addClaudeSection(column);
    addMovieSearchSection(column);
    addWebLibrarySection(column);
    addConvertingSection(column);
    // Takes up spare height, so the sections stay together at the top of a tall window.
    column->addStretch();
    // The form keeps a readable width in a wide window; the scroll bar stays at the window's edge.
    sections->setMaximumWidth(680);
    auto* centred = new QWidget(scroll);
    auto* centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch();
    // The sections have the only stretch factor, so they take the width first, up to their
    // maximum. In a viewport 1000 wide they get 680, and the stretches on both sides share the
    // remaining 320.
    centring->addWidget(sections, 1);
    centring->addStretch();
    scroll->setWidget(centred);
    outer->addWidget(scroll, 1);
    // Outside the scroll area, so Save and Cancel stay in view wherever the form is scrolled.
    outer->addWidget(makeButtonRow());

    showFormValues();
    // The keys click the real buttons, so a disabled button also ignores its key. The buttons were
    // set by makeButtonRow above.
    new PageKeys(
        this, [this] { m_saveButton->click(); }, [this] { m_cancelButton->click(); });

    // The loop deduces one pointer type for the whole list, so a signal added here must have the
    // same parameters as the others; one with different parameters needs its own connect.
    for (auto signal :
         {&AppSettings::mediaRootChanged, &AppSettings::folderOnlineChanged,
          &AppSettings::remountURLChanged, &AppSettings::portChanged, &AppSettings::ftpChanged,
          &AppSettings::aiTokenChanged, &AppSettings::launchAtLoginChanged,
          &AppSettings::showInDockChanged, &AppSettings::keepAwakeChanged})
        connect(&m_settings, signal, this, &SettingsView::redraw);
    // Secrets the keyring gives late fill the fields that still wait for them.
    connect(&m_settings, &AppSettings::secretsRead, this, [this] {
        // The form takes the secrets first, as both calls after it draw from the form: the fields
        // show its values, and the Claude state depends on its key. Accounts no longer listed as
        // unread are passed over, so their fields keep their values.
        m_form.takeSecretsRead(m_settings);
        showFormValues();
        redraw();
    });
    for (auto signal : {&Station::addressChanged, &Station::powerSourceChanged})
        connect(&m_server, signal, this, &SettingsView::redraw);
    redraw();
}

QFormLayout* SettingsView::addSection(QVBoxLayout* column, const QString& title)
{
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    // The gap goes between sections, so the first one gets none above it.
    if (column->count() > 0)
        column->addSpacing(10);
    column->addWidget(heading);

    auto* panel = new RoundedPanel(10);
    // The form sits inside a vertical layout that belongs to the panel. addCaption relies on this
    // nesting to place its text below the rows.
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(14, 10, 14, 10);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->addLayout(form);
    column->addWidget(panel);
    return form;
}

QLabel* SettingsView::addCaption(QFormLayout* form, const QString& text)
{
    // Under the form's rows, not in a row of its own: a form layout keeps a spanning row at the
    // height of its earlier text when a wrapping text changes, and the caption is cut.
    auto* caption = new CaptionLabel(text);
    // A nested layout reports the widget its outermost layout is set on, here the section's panel.
    // The cast is unchecked, so `form` must come from addSection. Captions stack below the form in
    // the order they are added.
    static_cast<QVBoxLayout*>(form->parentWidget()->layout())->addWidget(caption);
    return caption;
}

void SettingsView::addSourcesSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Sources"));
    auto* address = new QWidget;
    auto* addressRow = new QHBoxLayout(address);
    addressRow->setContentsMargins(0, 0, 0, 0);
    m_lanURL = new QLabel;
    m_lanURL->setTextFormat(Qt::PlainText);
    m_lanURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* copy = new QPushButton(tr("Copy"));
    // Inside a dialog, push buttons are auto-default and could be pressed by Return; this one
    // stays out of that.
    copy->setAutoDefault(false);
    m_copyButton = copy;
    // Asks the server at the moment of the click, so the copied address is the current one even if
    // it changed after the page was built.
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_server.lanURL()); });
    addressRow->addWidget(m_lanURL, 1);
    addressRow->addWidget(copy);
    const QString label = tr("This computer on your network");
    // The form row ties its label to the container widget, not to the address inside it, so the
    // address needs the name set on it directly for screen readers.
    m_lanURL->setAccessibleName(label);
    form->addRow(label, address);
    addCaption(form, tr("Apple TVs on the same Wi-Fi find this computer by themselves; "
                        "this is the address to type if one doesn't."));
    // The sources are cards of their own under the address.
    addSourceRow(column, m_folderRow);
    addSourceRow(column, m_webRow);
}

void SettingsView::addGeneralSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("General"));
    m_launchAtLogin = new QCheckBox(tr("Start Telvane Server at login"));
    // Written as soon as it is toggled, apart from the form: Cancel doesn't take it back.
    connect(m_launchAtLogin, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.setLaunchAtLogin(on); });
    m_showInDock = new QCheckBox(tr("Show in the taskbar while a window is open"));
    // Only the setting: the taskbar policy follows it wherever it is changed.
    connect(m_showInDock, &QCheckBox::toggled, this,
            [this](bool on) { m_settings.setShowInDock(on); });
    form->addRow(m_launchAtLogin);
    form->addRow(m_showInDock);
    // Starts out empty; redraw supplies the text, which depends on whether the desktop offers the
    // choice.
    m_showInDockNote = addCaption(form, {});
}

void SettingsView::addKeepAwakeSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Keep awake"));
    m_keepAwake = new QComboBox;
    WheelGuard::guard(m_keepAwake);
    // Each item carries the mode's raw text as its data. That is what the handler below turns back
    // into a mode and what redraw searches for, so the visible titles can change freely.
    for (KeepAwakeMode mode : allKeepAwakeModes())
        m_keepAwake->addItem(title(mode), rawText(mode));
    // `activated` is sent for a choice by the user and not for setCurrentIndex, so redraw can
    // select an item without writing the mode back.
    connect(m_keepAwake, &QComboBox::activated, this, [this](int index) {
        if (const auto mode = keepAwakeModeFromRawText(m_keepAwake->itemData(index).toString())) {
            m_settings.setKeepAwake(*mode);
            // A station supervised by another process takes the mode over from the file.
            m_server.reload();
        }
    });
    const QString label = tr("Keep this computer awake");
    m_keepAwake->setAccessibleName(label);
    form->addRow(label, m_keepAwake);
    m_keepAwakeNote = addCaption(form, {});
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again after its window was closed: the page starts from the model once more, as
    // when it was first opened. A window coming back from being minimized keeps what was typed.
    if (m_shown && !event->spontaneous()) {
        // Replaces the whole form, so unsaved edits are dropped and the list of unread secrets is
        // made anew. Fields and content are then drawn from it in the same order as in the
        // constructor.
        m_form = SettingsForm::load(m_settings);
        showFormValues();
        redraw();
    }
    // Set after the test above: the first showing skips the reload because the constructor has
    // just loaded the form.
    m_shown = true;
}

QWidget* SettingsView::makeButtonRow()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 8, 20, 12);
    auto* showLog = new QPushButton(tr("Show Log"));
    // The path of the log is asked for on each click, not kept from when the page was built.
    connect(showLog, &QPushButton::clicked, this, [this] {
        if (m_workspace)
            m_workspace->openUrl(QUrl::fromLocalFile(m_settings.logFile()));
    });
    auto* cancelButton = new QPushButton(tr("Cancel"));
    m_cancelButton = cancelButton;
    connect(cancelButton, &QPushButton::clicked, this, &SettingsView::cancel);
    // "&&": a single ampersand would make the next letter a mnemonic and vanish from the label.
    auto* saveButton = new QPushButton(tr("Save && Restart Server"));
    applyButtonRole(saveButton, ButtonRole::prominent);
    m_saveButton = saveButton;
    connect(saveButton, &QPushButton::clicked, this, &SettingsView::save);
    row->addWidget(showLog);
    // Keeps Show Log at the left edge and moves Cancel and Save to the right.
    row->addStretch();
    row->addWidget(cancelButton);
    row->addWidget(saveButton);

    return bar;
}

// Computes and writes the whole content again whichever signal called it, so a handler needn't
// know what changed. It doesn't fill the form's input fields, which is left to showFormValues, so
// a change in a model doesn't overwrite typing in progress.
void SettingsView::redraw()
{
    m_content =
        SettingsContent::compute(SettingsContent::Inputs::read(m_settings, m_server), m_form);
    m_lanURL->setText(m_content.lanURL);
    drawSourceRow(m_folderRow, m_content.folder);
    drawSourceRow(m_webRow, m_content.web);
    {
        // setChecked sends `toggled`, whose handlers write to the settings. Without the blockers,
        // drawing a value would store it again. They end with this block, so later clicks by the
        // user get through.
        const QSignalBlocker login(m_launchAtLogin);
        const QSignalBlocker dock(m_showInDock);
        m_launchAtLogin->setChecked(m_content.launchAtLogin);
        m_showInDock->setChecked(m_content.showInDock);
    }
    m_showInDock->setEnabled(m_content.showInDockEnabled);
    m_showInDockNote->setText(m_content.showInDockNote);
    // A mode that has no item gives index -1, which leaves the box without a selection.
    m_keepAwake->setCurrentIndex(m_keepAwake->findData(rawText(m_content.keepAwake)));
    m_keepAwakeNote->setText(m_content.keepAwakeNote);
    m_appleTvAddress->setText(m_content.appleTvAddress);
    m_claudeState->setText(m_content.claudeState);
    m_originalsNote->setText(m_content.originalsNote);
}

void SettingsView::act(SettingsContent::Action action)
{
    using Action = SettingsContent::Action;
    switch (action) {
    case Action::revealFolder:
        revealFolder();
        return;
    case Action::changeFolder:
    case Action::addFolder:
        // Changing and adding are the same step here: the folder is chosen on the setup page, and
        // the new one reaches this page through mediaRootChanged.
        m_navigator.bringUp(AppRouter::Page::setup());
        return;
    case Action::removeFolder:
        confirmRemoval(tr("This computer stops serving its videos until you add a "
                          "folder. Nothing is deleted: the videos and your channels "
                          "stay in the folder, and adding it again brings them back."),
                       [this] {
                           // Without a folder there is nothing to serve: no restart.
                           m_server.stop();
                           // Cleared after the server was told to stop, so it isn't left serving a
                           // folder the settings no longer name. The reload comes last because it
                           // has to find the new value.
                           m_settings.setMediaRoot(std::nullopt);
                           m_server.reload();
                       });
        return;
    case Action::removeWeb:
        confirmRemoval(tr("Its settings and password are cleared from this computer. "
                          "Nothing on the web server is deleted."),
                       [this] { removeWebLibrary(); });
        return;
    }
}

void SettingsView::confirmRemoval(const QString& message, std::function<void()> remove)
{
    // An earlier question still open is closed first, so two removals never wait for an answer
    // side by side.
    if (m_confirmation)
        m_confirmation->close();
    // Window-modal and opened, not executed: the main thread keeps turning while it is up.
    const Confirmation::Alert alert =
        Confirmation::make(this, tr("Remove this source?"), message, tr("Remove"));
    // open() returns at once, so the removal is moved into the handler to last until the answer.
    // It runs for the destructive button and for no other. With the view as context, the
    // connection ends with it, and a late answer can't reach a destroyed page.
    connect(
        alert.box, &QMessageBox::buttonClicked, this,
        [removeButton = alert.destructive, remove = std::move(remove)](QAbstractButton* clicked) {
            if (clicked == removeButton)
                remove();
        });
    m_confirmation = alert.box;
    alert.box->open();
}

void SettingsView::save()
{
    // The result needs no handling here. On success the form has already sent the window home; on
    // failure it has neither restarted the server nor left the page, and the typed values are
    // still in place for another try.
    m_form.save(m_settings, m_server, m_navigator);
}

void SettingsView::cancel()
{
    // Leaves m_form as it is; showEvent loads it afresh if this page is shown again.
    m_navigator.go(AppRouter::Page::home());
}

void SettingsView::removeWebLibrary()
{
    m_form.removeWebLibrary(m_settings, m_server);
    // The form's web server values were reset along with the settings, so the fields must be
    // filled again or they would go on showing the removed ones. Unsaved values in the other
    // fields are kept.
    showFormValues();
}

void SettingsView::revealFolder()
{
    // The folder is read again at the click, since it may have been removed after the button was
    // drawn.
    if (const auto root = m_settings.mediaRoot(); root && m_workspace)
        m_workspace->revealFolder(*root);
}

} // namespace telvane
