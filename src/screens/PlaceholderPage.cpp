/*
 * Builds a plain page of labelled values and optional buttons, and fills it in for two screens.
 * Each value and each button's enabled test is kept as a callable beside its widget, so refresh()
 * can ask again and update the widgets in place. The static builders add their rows first and then
 * call followModels(), which connects the models' change signals to refresh(). The callables hold
 * references to the models, so both models must outlive the page.
 */
#include "screens/PlaceholderPage.h"

#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvane {

namespace {

// Only a failure carries a message: "port in use" reads "failed: port in use".
QString statusName(const ServerManager::Status& status)
{
    switch (status.kind()) {
    case ServerManager::Status::Kind::stopped:
        return QStringLiteral("stopped");
    case ServerManager::Status::Kind::starting:
        return QStringLiteral("starting");
    case ServerManager::Status::Kind::running:
        return QStringLiteral("running");
    case ServerManager::Status::Kind::failed:
        return QStringLiteral("failed: %1").arg(status.message());
    }
    // The switch has no default, so a compiler can warn when a kind is added; this return covers a
    // value outside the four cases.
    return {};
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// An empty value would leave its row blank, as if it had not been read, so it gets a visible word.
QString orNone(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("(none)") : text;
}

} // namespace

PlaceholderPage::PlaceholderPage(const QString& title, const QString& purpose, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    auto* note = new QLabel(purpose, this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addSpacing(12);
    // The form layout starts without a parent; addLayout() hands it to the page's layout, which
    // then owns it.
    m_inputs = new QFormLayout;
    layout->addLayout(m_inputs);
    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 12, 0, 0);
    // This stretch stays the last item of the row. addAction() inserts in front of it, which keeps
    // the buttons to the left.
    actions->addStretch();
    layout->addWidget(m_actions);
    // Hidden until the first addAction(), so a page with inputs alone shows no empty row.
    m_actions->hide();
    layout->addStretch();
}

// Calls `value` once for the first text and keeps it for refresh(). It must hold a function, since
// calling an empty std::function throws.
void PlaceholderPage::addInput(const QString& label, std::function<QString()> value)
{
    auto* field = new QLabel(value(), this);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_inputs->addRow(label + QLatin1Char(':'), field);
    // Moved only now, because the label above still needed to call it.
    m_inputValues.append({field, std::move(value)});
}

// Without an `enabled` test the button stays enabled, and refresh() leaves it alone.
void PlaceholderPage::addAction(const QString& label, std::function<void()> action,
                                std::function<bool()> enabled)
{
    auto* button = new QPushButton(label, m_actions);
    // With the page as context, the connection ends when the page is destroyed. The lambda also
    // drops the checked flag that clicked() sends.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    // Relies on the constructor giving m_actions a QHBoxLayout; a change of layout type there must
    // be made here too.
    auto* row = static_cast<QHBoxLayout*>(m_actions->layout());
    // Inserts before the stretch: with the stretch alone the count is 1 and the button goes to
    // index 0, the next one to index 1, so buttons keep the order they were added in.
    row->insertWidget(row->count() - 1, button);
    m_actions->show();
    // The state is set here as well, so it is right before any model signal arrives.
    if (enabled)
        button->setEnabled(enabled());
    m_actionButtons.append({button, std::move(enabled)});
}

// Asks every input and every test again whichever model changed, so the callables should be cheap.
// as_const keeps the loops from detaching the lists.
void PlaceholderPage::refresh()
{
    for (const Input& input : std::as_const(m_inputValues))
        input.label->setText(input.value());
    for (const Action& action : std::as_const(m_actionButtons)) {
        if (action.enabled)
            action.button->setEnabled(action.enabled());
    }
}

void PlaceholderPage::followModels(AppSettings& settings, ServerManager& server)
{
    // Runs during the signal itself when that is emitted in the page's thread, so the callables
    // see the model as it is at that moment.
    const auto refreshLater = [this] {
        refresh();
    };
    // A braced list needs one type for all its elements, so a signal with other parameters has to
    // be connected separately.
    for (auto signal :
         {&AppSettings::mediaRootChanged, &AppSettings::folderOnlineChanged,
          &AppSettings::remountURLChanged, &AppSettings::portChanged, &AppSettings::ftpChanged,
          &AppSettings::launchAtLoginChanged, &AppSettings::showInDockChanged,
          &AppSettings::keepAwakeChanged, &AppSettings::keepOriginalsChanged})
        connect(&settings, signal, this, refreshLater);
    for (auto signal : {&ServerManager::statusChanged, &ServerManager::addressChanged,
                        &ServerManager::keepingAwakeChanged})
        connect(&server, signal, this, refreshLater);
}

// The page is returned without a parent, so the caller must give it one or delete it.
PlaceholderPage* PlaceholderPage::home(AppSettings& settings, ServerManager& server,
                                       std::function<void(const QString&)> open)
{
    auto* page = new PlaceholderPage(
        QStringLiteral("Telvane"),
        QStringLiteral("The home screen will show whether the channels are on the air, start and "
                       "stop the server, give the address to type on a TV and manage the two "
                       "video sources with their statistics. Until then, these are its inputs."));
    page->addInput(QStringLiteral("Server"), [&server] { return statusName(server.status()); });
    page->addInput(QStringLiteral("Address"), [&server] { return orNone(server.lanURL()); });
    // No chosen folder becomes an empty string here, and orNone() then shows "(none)".
    page->addInput(QStringLiteral("Video folder"),
                   [&settings] { return orNone(settings.mediaRoot().value_or(QString())); });
    page->addInput(QStringLiteral("Video folder online"),
                   [&settings] { return yesNo(settings.folderOnline()); });
    page->addInput(QStringLiteral("Web server library"),
                   [&settings] { return orNone(settings.ftp().host); });
    // Copied into both button tests, so they stay valid after home() returns; capturing it by
    // reference would leave them dangling.
    const auto running = [&server] {
        return server.status().kind() == ServerManager::Status::Kind::running;
    };
    // Needs a running server as well as a folder: while the server is still starting, the button
    // is disabled.
    page->addAction(
        QStringLiteral("Open Folder Studio"), [open] { open(QStringLiteral("local")); },
        [running, &settings] { return running() && settings.hasMediaRoot(); });
    page->addAction(
        QStringLiteral("Open Web Library Studio"), [open] { open(QStringLiteral("remote")); },
        [running, &settings] { return running() && settings.ftp().isSet(); });
    page->followModels(settings, server);
    return page;
}

// Adds no actions, so the button row stays hidden. Like home(), it returns a page without a
// parent.
PlaceholderPage* PlaceholderPage::settings(AppSettings& settings, ServerManager& server)
{
    auto* page = new PlaceholderPage(
        QStringLiteral("Settings"),
        QStringLiteral("The settings screen will change the port, the viewer password, the API "
                       "keys, the keep-awake mode, the taskbar icon, start at login and the "
                       "originals. Until then, these are its inputs."));
    page->addInput(QStringLiteral("Port"),
                   [&settings] { return QString::number(settings.port()); });
    page->addInput(QStringLiteral("Keep awake"),
                   [&settings] { return title(settings.keepAwake()); });
    page->addInput(QStringLiteral("Show in taskbar"),
                   [&settings] { return yesNo(settings.showInDock()); });
    page->addInput(QStringLiteral("Start at login"),
                   [&settings] { return yesNo(settings.launchAtLogin()); });
    page->addInput(QStringLiteral("Keep originals"),
                   [&settings] { return yesNo(settings.keepOriginals()); });
    page->addInput(QStringLiteral("Server"), [&server] { return statusName(server.status()); });
    page->followModels(settings, server);
    return page;
}

} // namespace telvane
