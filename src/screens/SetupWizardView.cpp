/*
 * Draws whatever content the wizard reports and sends the user's answers back to it: row clicks,
 * buttons, Return and Escape, and the folder picked in the panel. Each changed signal leads to
 * render, which builds a complete new body and swaps it for the old one instead of updating
 * widgets in place. The content last drawn is kept in m_shown, both to skip a redraw that would
 * change nothing and to tell performKey which buttons are on screen. No step is decided here; the
 * view holds only the body, the panel and whether it was shown before.
 */
#include "screens/SetupWizardView.h"

#include "screens/PageKeys.h"
#include "screens/ScreenParts.h"
#include "screens/VolumeRowButton.h"
#include "screens/widgets/CaptionLabel.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace telvane {

// Empty functions make the wizard list the mounted volumes and inspect in the background.
SetupWizardView::SetupWizardView(AppSettings& settings, Station& server, Navigator& navigator,
                                 QWidget* parent)
    : SetupWizardView(settings, server, navigator, {}, {}, parent)
{}

SetupWizardView::SetupWizardView(AppSettings& settings, Station& server, Navigator& navigator,
                                 SetupWizard::VolumeList volumes, SetupWizard::Inspector inspector,
                                 QWidget* parent)
    : QWidget(parent), m_wizard(new SetupWizard(settings, server, navigator, std::move(volumes),
                                                std::move(inspector), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    connect(m_wizard, &SetupWizard::changed, this, &SetupWizardView::render);
    connect(m_wizard, &SetupWizard::chooseFolderRequested, this, &SetupWizardView::chooseFolder);
    // Must exist before the first render, which already asks it for the focus.
    m_keys = new PageKeys(
        this, [this] { performKey(true); }, [this] { performKey(false); });
    render();
}

SetupWizardView::~SetupWizardView()
{
    // The panel belongs to the window, which outlives the page: a choice made after the page
    // went away would have nowhere to go.
    if (m_panel)
        m_panel->close();
}

QString SetupWizardView::panelStartFolder()
{
    // With USER set to "guest" the order is /run/media/guest, /media/guest, /media, /mnt. Without
    // USER the first two are left out, as the bare prefix would otherwise be tried as a folder.
    const QString user = qEnvironmentVariable("USER");
    QStringList candidates;
    if (!user.isEmpty())
        candidates << QStringLiteral("/run/media/") + user << QStringLiteral("/media/") + user;
    candidates << QStringLiteral("/media") << QStringLiteral("/mnt");
    for (const QString& folder : std::as_const(candidates)) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

void SetupWizardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The wizard listed the volumes when it was made; a window shown again on this page lists
    // them anew, as drives may have come and gone meanwhile.
    if (m_appeared && !event->spontaneous())
        m_wizard->reloadVolumes();
    // Set after the test, so the first show does not list the volumes a second time. Spontaneous
    // shows come from the window system, such as a restored window, and do not count.
    m_appeared = true;
}

void SetupWizardView::chooseFolder()
{
    if (m_panel)
        return;
    m_panel = new QFileDialog(window(), tr("Choose a Video Folder"), panelStartFolder());
    // Closing deletes the panel, which clears the QPointer, so the guard above lets a later
    // request open a new one.
    m_panel->setAttribute(Qt::WA_DeleteOnClose);
    m_panel->setFileMode(QFileDialog::Directory);
    m_panel->setOption(QFileDialog::ShowDirsOnly);
    m_panel->setLabelText(QFileDialog::Accept, tr("Use This Folder"));
    // Window-modal and answered by signal: the main thread keeps turning while it shows.
    connect(m_panel, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // The cleaned path has no trailing slash or dot steps: "/mnt/a/../b/" is inspected as
        // "/mnt/b".
        if (!path.isEmpty())
            m_wizard->inspect(QDir::cleanPath(path));
    });
    m_panel->open();
}

void SetupWizardView::performKey(bool isDefault)
{
    // The first match wins, leading buttons before trailing ones; a screen without such a button
    // ignores the key.
    for (const auto* buttons : {&m_shown.leading, &m_shown.trailing}) {
        for (const SetupContent::Button& button : *buttons) {
            if (isDefault ? button.isDefault : button.isCancel) {
                m_wizard->perform(button.action);
                // Leave at once: the step may emit changed, and render then replaces the very
                // lists being walked here.
                return;
            }
        }
    }
}

void SetupWizardView::render()
{
    const SetupContent content = m_wizard->content();
    // The flag makes the first render draw even if the content equals a default-made one.
    if (m_hasShown && content == m_shown)
        return;
    // Read before the old body is hidden, because Qt moves the focus away from a widget that
    // hides.
    const PageKeys::Focus focus = m_keys->focusIn(m_body);
    QPushButton* defaultButton = nullptr;
    QWidget* body = makeBody(content, &defaultButton);
    if (m_body) {
        layout()->replaceWidget(m_body, body);
        m_keys->holdFocus(focus);
        m_body->hide();
        // Deleted later, not now: render may be running inside the clicked signal of a button in
        // this body.
        m_body->deleteLater();
    } else {
        layout()->addWidget(body);
    }
    // A child added to a window already on screen stays hidden until it is shown.
    body->show();
    m_body = body;
    // The first body has no earlier focus to carry over, so it is left alone.
    if (m_hasShown)
        m_keys->placeFocus(focus, body, defaultButton);
    m_shown = content;
    m_hasShown = true;
}

// Builds the body top to bottom and reports the default button through defaultButton, which is
// left untouched when there is none, as on the looking screen.
QWidget* SetupWizardView::makeBody(const SetupContent& content, QPushButton** defaultButton)
{
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    if (content.screen == SetupContent::Screen::looking) {
        auto* row = new QHBoxLayout;
        row->addWidget(ScreenParts::spinner(body));
        row->addWidget(ScreenParts::secondary(content.notes.value(0), body), 1);
        column->addLayout(row);
        column->addStretch();
        return body;
    }

    if (!content.caption.isEmpty())
        column->addWidget(ScreenParts::caption(content.caption, body, true));
    column->addLayout(ScreenParts::title(content.title, content.titleSymbol, body));
    if (content.emphasised)
        column->addWidget(
            ScreenParts::emphasised(*content.emphasised, body, content.emphasisedIsSecondary));
    if (content.status)
        column->addLayout(ScreenParts::statusLine(*content.status, body));
    for (const QString& note : content.notes)
        column->addWidget(ScreenParts::secondary(note, body));
    if (!content.path.isEmpty())
        column->addWidget(ScreenParts::caption(content.path, body));

    if (content.screen == SetupContent::Screen::picker) {
        column->addSpacing(4);
        for (const SetupContent::VolumeRow& row : content.rows) {
            auto* button = new VolumeRowButton(row.symbol, row.name, row.detail, body);
            // The row's id is copied, since the content is gone by the time of a click; it is
            // handed to the wizard as the path to inspect.
            connect(button, &QAbstractButton::clicked, m_wizard,
                    [wizard = m_wizard, id = row.id] { wizard->inspect(id); });
            column->addWidget(button);
        }
        if (content.rows.isEmpty())
            column->addLayout(
                ScreenParts::labelWithSymbol(content.emptyText, content.emptySymbol, body));
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    const auto add = [&](const SetupContent::Button& spec) {
        QPushButton* button = ScreenParts::button(spec.label, spec.isDefault, body);
        if (spec.isDefault)
            *defaultButton = button;
        connect(button, &QPushButton::clicked, m_wizard,
                [wizard = m_wizard, action = spec.action] { wizard->perform(action); });
        buttons->addWidget(button);
    };
    for (const SetupContent::Button& button : content.leading)
        add(button);
    // The stretch pushes the two groups to opposite ends of the row.
    buttons->addStretch();
    for (const SetupContent::Button& button : content.trailing)
        add(button);
    column->addLayout(buttons);
    column->addStretch();
    return body;
}

} // namespace telvane
