// The sections of the settings page whose fields edit the form values, and the source rows.
#include "screens/SettingsView.h"

#include "screens/widgets/ButtonRole.h"
#include "screens/widgets/SourceCard.h"
#include "screens/widgets/WheelGuard.h"
#include "settings/Preferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>
#include <vector>

namespace telvane {

namespace {

const QString kTmdbWebsite = QStringLiteral("https://www.themoviedb.org");

} // namespace

// Makes a labelled line edit and hands it back for the caller to keep in a member, since
// formEdited reads the members, not the sender. After the connection, nothing here may change the
// text.
QLineEdit* SettingsView::addTextField(QFormLayout* form, const QString& label, bool secure)
{
    auto* field = new QLineEdit;
    if (secure) {
        field->setEchoMode(QLineEdit::Password);
        // What is typed into a secure field stays out of the input method's history.
        field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                   Qt::ImhNoPredictiveText);
    }
    field->setAccessibleName(label);
    // The text, not only the user's edits: a screen reader or voice input sets it whole. Filling
    // the fields from the form values blocks their signals.
    connect(field, &QLineEdit::textChanged, this, &SettingsView::formEdited);
    form->addRow(label, field);
    return field;
}

QSpinBox* SettingsView::addPortField(QFormLayout* form, const QString& label)
{
    // Any integer may be typed: Save clamps it. Written and read in the user's locale, but as a
    // port is written everywhere: "3000", never "3,000".
    auto* field = new QSpinBox;
    // A new QSpinBox accepts 0 to 99, so 3000 could not be typed and setValue(3000) would leave
    // 99.
    field->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setGroupSeparatorShown(false);
    field->setLocale(QLocale());
    WheelGuard::guard(field);
    field->setAccessibleName(label);
    // Sent while typing too: replacing the number with 8080 passes 8, 80 and 808 to the form on
    // the way.
    connect(field, &QSpinBox::valueChanged, this, &SettingsView::formEdited);
    form->addRow(label, field);
    return field;
}

void SettingsView::addNetworkSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Network"));
    m_port = addPortField(form, tr("Port"));
    m_appleTvAddress = addCaption(form, {});
}

void SettingsView::addViewersSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Viewers"));
    m_viewerPassword = addTextField(form, tr("Viewer password (optional)"), true);
    followSecretField(m_viewerPassword, Preferences::viewerPassword.key);
    addCaption(form, tr("If set, the Apple TV app and web player ask for it. Leave "
                        "blank for an open home network."));
}

void SettingsView::addClaudeSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Claude"));
    m_claudeState = new QLabel;
    m_claudeState->setTextFormat(Qt::PlainText);
    m_claudeState->setAccessibleName(tr("Claude"));
    form->addRow(tr("Claude"), m_claudeState);
    m_anthropicKey = addTextField(form, tr("Your own Anthropic API key (optional)"), true);
    followSecretField(m_anthropicKey, Preferences::anthropicKey.key);
    addCaption(form, tr("Claude is built in: channel ideas, Fill details and the guide "
                        "host need nothing set up, within a daily allowance. Add a key "
                        "only to use your own Anthropic account instead."));
}

void SettingsView::addMovieSearchSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Movie search (optional)"));
    m_tmdbKey = addTextField(form, tr("TMDB API Read Access Token"), true);
    followSecretField(m_tmdbKey, Preferences::tmdbKey.key);
    addCaption(form, tr("For Find in the admin: movie search, posters and where to "
                        "watch. Free at %1 → Settings → API. Kept in your keyring.")
                         .arg(kTmdbWebsite));
}

void SettingsView::addWebLibrarySection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Web server library (optional)"));
    m_ftpHost = addTextField(form, tr("FTP host"), false);
    m_ftpPort = addPortField(form, tr("Port"));
    m_ftpUser = addTextField(form, tr("Username"), false);
    m_ftpPassword = addTextField(form, tr("Password"), true);
    followSecretField(m_ftpPassword, Preferences::ftpPassword.key);
    m_ftpIndexPath = addTextField(form, tr("Index file path"), false);
    m_ftpIndexPath->setPlaceholderText(QStringLiteral("/public_html/media/media-index.json"));
    m_ftpPublicURL = addTextField(form, tr("Public URL"), false);
    m_ftpPublicURL->setPlaceholderText(QStringLiteral("https://example.com/media/"));
    m_ftpSecure = new QCheckBox(tr("Use FTPS"));
    connect(m_ftpSecure, &QCheckBox::toggled, this, &SettingsView::formEdited);
    form->addRow(m_ftpSecure);
    addCaption(form, tr("For videos kept on your own website. Choose \"Remote\" on the "
                        "admin Source page to scan them and build channels, Claude's "
                        "ideas included. The password is kept in your keyring."));
}

void SettingsView::addConvertingSection(QVBoxLayout* column)
{
    QFormLayout* form = addSection(column, tr("Converting"));
    m_originals = new QComboBox;
    WheelGuard::guard(m_originals);
    // The second argument is what the form stores: picking the Trash option puts "trash" in
    // originalsMode, whatever the language of the label.
    m_originals->addItem(tr("Keep them"), QStringLiteral("keep"));
    m_originals->addItem(tr("Move them to the Trash"), QStringLiteral("trash"));
    // activated comes from the user's picks alone, so setCurrentIndex in showFormValues does not
    // send it.
    connect(m_originals, &QComboBox::activated, this, &SettingsView::formEdited);
    const QString label = tr("After converting, the originals");
    m_originals->setAccessibleName(label);
    form->addRow(label, m_originals);
    m_originalsNote = addCaption(form, {});
}

// Ties a field to the account of its secret: showFormValues chooses the placeholder by the pair,
// and typing takes the account off unreadSecrets. It listens to textEdited, which setText does not
// send, so filling the field leaves an unread secret marked.
void SettingsView::followSecretField(QLineEdit* field, const QString& account)
{
    m_secretFields.append({field, account});
    // What the user types replaces the secret, read or not.
    connect(field, &QLineEdit::textEdited, this,
            [this, account] { m_form.unreadSecrets.removeAll(account); });
}

// The reverse of formEdited: copies m_form into the widgets. With the signals blocked neither
// formEdited nor its redraw follows, so the caller must redraw whatever else depends on the form.
void SettingsView::showFormValues()
{
    // A field that is set below and reports to formEdited must be listed. Were the port missing,
    // its setValue would run formEdited while the other fields held old text, which would
    // overwrite their form values before they were shown.
    const QList<QObject*> fields = {m_port,         m_viewerPassword, m_anthropicKey, m_tmdbKey,
                                    m_ftpHost,      m_ftpPort,        m_ftpUser,      m_ftpPassword,
                                    m_ftpIndexPath, m_ftpPublicURL,   m_ftpSecure,    m_originals};
    std::vector<QSignalBlocker> blockers;
    for (QObject* field : fields)
        blockers.emplace_back(field);
    m_port->setValue(m_form.port);
    m_viewerPassword->setText(m_form.viewerPassword);
    m_anthropicKey->setText(m_form.anthropicKey);
    m_tmdbKey->setText(m_form.tmdbKey);
    m_ftpHost->setText(m_form.ftp.host);
    m_ftpPort->setValue(m_form.ftp.port);
    m_ftpUser->setText(m_form.ftp.user);
    m_ftpPassword->setText(m_form.ftp.password);
    m_ftpIndexPath->setText(m_form.ftp.indexPath);
    m_ftpPublicURL->setText(m_form.ftp.publicURL);
    m_ftpSecure->setChecked(m_form.ftp.secure);
    // A placeholder is visible only in an empty field, so the notice about an unread secret gives
    // way to the first character typed.
    for (const auto& [field, account] : m_secretFields)
        field->setPlaceholderText(
            m_form.secretRead(account) ? QString() : SettingsContent::unreadSecretPlaceholder());
    // A mode the choice does not offer shows no option; it stays the form value until picked.
    m_originals->setCurrentIndex(m_originals->findData(m_form.originalsMode));
}

// Any edit copies all fields into m_form, not just the changed one. The untouched ones must
// therefore already show their form values, which showFormValues sees to; otherwise an edit in one
// would blank the others.
void SettingsView::formEdited()
{
    m_form.port = m_port->value();
    m_form.viewerPassword = m_viewerPassword->text();
    m_form.anthropicKey = m_anthropicKey->text();
    m_form.tmdbKey = m_tmdbKey->text();
    m_form.ftp.host = m_ftpHost->text();
    m_form.ftp.port = m_ftpPort->value();
    m_form.ftp.user = m_ftpUser->text();
    m_form.ftp.password = m_ftpPassword->text();
    m_form.ftp.indexPath = m_ftpIndexPath->text();
    m_form.ftp.publicURL = m_ftpPublicURL->text();
    m_form.ftp.secure = m_ftpSecure->isChecked();
    // With no option selected currentData() is invalid and its string empty. If the form held a
    // mode such as "other", findData gave -1, and without this test typing an FTP host would wipe
    // that mode.
    if (m_originals->currentIndex() >= 0)
        m_form.originalsMode = m_originals->currentData().toString();
    redraw();
}

// Reserves the source's place in the column with an empty layout. The card comes with the first
// drawSourceRow, and a replacement goes into the same layout, so it keeps its position on the
// page.
void SettingsView::addSourceRow(QVBoxLayout* column, SourceRowView& row)
{
    column->addSpacing(4);
    row.holder = new QVBoxLayout;
    row.holder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row.holder);
}

// The card is built again only when the list of actions differs; enabled states and card texts are
// set on every call. An ordinary redraw thus keeps the same button objects, and the keyboard focus
// with them. A button's own text and role are set only when it is made.
void SettingsView::drawSourceRow(SourceRowView& row, const SettingsContent::SourceRow& content)
{
    QList<SettingsContent::Action> actions;
    for (const SettingsContent::Button& button : content.buttons)
        actions << button.action;
    if (!row.card || actions != row.actions) {
        // A card's buttons cannot be taken away: a new card replaces it. The old one may hold the
        // button whose click led here, so it goes once that signal has returned.
        if (row.card) {
            row.card->hide();
            row.card->deleteLater();
        }
        row.card = new SourceCard;
        // These pointers belong to the old card's buttons and would dangle once it is deleted.
        row.buttons.clear();
        for (const SettingsContent::Button& button : content.buttons) {
            QPushButton* push = row.card->addButton(
                button.text, button.destructive ? ButtonRole::destructive : ButtonRole::normal);
            // Captured by value, as `button` refers into `content`, which need not outlive this
            // call.
            const SettingsContent::Action action = button.action;
            connect(push, &QPushButton::clicked, this, [this, action] { act(action); });
            row.buttons << push;
        }
        // Into the layout before show(): a widget without a parent would open as a window of its
        // own.
        row.holder->addWidget(row.card);
        row.card->show();
        row.actions = actions;
        orderSourceButtons();
    }
    // The index fits both lists: there is one button for each action, and by here the row's
    // actions equal those of the content.
    for (int i = 0; i < row.buttons.size(); ++i)
        row.buttons[i]->setEnabled(content.buttons[i].enabled);
    SourceCard::Content card;
    card.icon = content.symbol;
    card.name = content.title;
    card.location = content.location;
    card.status = content.status;
    card.statusIsProblem = content.statusIsProblem;
    row.card->setContent(card);
}

// Chains the buttons one behind the other: with two for the folder and one for the web library the
// order is copy, folder 1, folder 2, web 1. A row not drawn yet has no buttons and is passed over.
void SettingsView::orderSourceButtons()
{
    QWidget* previous = m_copyButton;
    for (const SourceRowView* row : {&m_folderRow, &m_webRow}) {
        for (QPushButton* button : row->buttons) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
}

} // namespace telvane
