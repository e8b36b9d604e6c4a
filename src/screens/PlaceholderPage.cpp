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
    return {};
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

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
    m_inputs = new QFormLayout;
    layout->addLayout(m_inputs);
    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 12, 0, 0);
    actions->addStretch();
    layout->addWidget(m_actions);
    m_actions->hide();
    layout->addStretch();
}

void PlaceholderPage::addInput(const QString& label, std::function<QString()> value)
{
    auto* field = new QLabel(value(), this);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_inputs->addRow(label + QLatin1Char(':'), field);
    m_inputValues.append({field, std::move(value)});
}

void PlaceholderPage::addAction(const QString& label, std::function<void()> action,
                                std::function<bool()> enabled)
{
    auto* button = new QPushButton(label, m_actions);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    auto* row = static_cast<QHBoxLayout*>(m_actions->layout());
    row->insertWidget(row->count() - 1, button);
    m_actions->show();
    if (enabled)
        button->setEnabled(enabled());
    m_actionButtons.append({button, std::move(enabled)});
}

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
    const auto refreshLater = [this] {
        refresh();
    };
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

PlaceholderPage* PlaceholderPage::setup(AppSettings& settings, ServerManager& server)
{
    auto* page = new PlaceholderPage(
        QStringLiteral("Set Up the Video Folder"),
        QStringLiteral("The setup wizard will list the mounted drives and shares, suggest the "
                       "folder that holds the videos and put it on the air. Until then, these "
                       "are its inputs."));
    page->addInput(QStringLiteral("Video folder"),
                   [&settings] { return orNone(settings.mediaRoot().value_or(QString())); });
    page->addInput(QStringLiteral("Server"), [&server] { return statusName(server.status()); });
    page->followModels(settings, server);
    return page;
}

PlaceholderPage* PlaceholderPage::connectWeb(AppSettings& settings, ServerManager& server)
{
    auto* page = new PlaceholderPage(
        QStringLiteral("Web Server Library"),
        QStringLiteral("The web server form will take the FTP or FTPS address, the index file "
                       "and the public address of the videos, and test them. Until then, these "
                       "are its inputs."));
    page->addInput(QStringLiteral("Host"), [&settings] { return orNone(settings.ftp().host); });
    page->addInput(QStringLiteral("Port"),
                   [&settings] { return QString::number(settings.ftp().port); });
    page->addInput(QStringLiteral("User"), [&settings] { return orNone(settings.ftp().user); });
    page->addInput(QStringLiteral("Index file"),
                   [&settings] { return orNone(settings.ftp().indexPath); });
    page->addInput(QStringLiteral("Public address"),
                   [&settings] { return orNone(settings.ftp().publicURL); });
    page->addInput(QStringLiteral("Secure (FTPS)"),
                   [&settings] { return yesNo(settings.ftp().secure); });
    page->addInput(QStringLiteral("Server"), [&server] { return statusName(server.status()); });
    page->followModels(settings, server);
    return page;
}

} // namespace telvane
