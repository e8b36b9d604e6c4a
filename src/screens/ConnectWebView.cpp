/*
 * Shows the web server form, its running test and the results by swapping one body widget for
 * another when the phase changes. The state lives in WebServerForm: its changed signal leads to
 * render, which compares the new content with what was last shown. Edits travel back through
 * readFields, and fillFields carries values the other way, with m_filling set so that the two
 * don't feed each other. The field and button pointers belong to the body that was built with
 * them, so they are of use only while it is shown.
 */
#include "screens/ConnectWebView.h"

#include "screens/PageKeys.h"
#include "screens/ScreenParts.h"
#include "screens/widgets/CaptionLabel.h"
#include "screens/widgets/RoundedPanel.h"
#include "screens/widgets/StatusColors.h"
#include "settings/AppSettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace telvane {

namespace {

using Field = ConnectWebContent::Field;

// A port as it is written everywhere, without group separators ("2121", not "2,121"), in the
// user's digits.
QString portText(int port)
{
    // The option is set on a local copy, so other numbers in the application keep their
    // separators.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(port);
}

// Secondary gives an invalid colour; makeResults picks that tone's colour itself and doesn't ask
// here.
QColor toneColor(ConnectWebContent::Tone tone, const QPalette& palette)
{
    switch (tone) {
    case ConnectWebContent::Tone::green:
        return StatusColors::green(palette);
    case ConnectWebContent::Tone::orange:
        return StatusColors::orange(palette);
    case ConnectWebContent::Tone::red:
        return StatusColors::red(palette);
    case ConnectWebContent::Tone::secondary:
        break;
    }
    return {};
}

} // namespace

ConnectWebView::ConnectWebView(AppSettings& settings, Station& server, Navigator& navigator,
                               const ConnectWebTimings& timings, QWidget* parent)
    : QWidget(parent), m_form(new WebServerForm(settings, server, navigator, timings, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    connect(m_form, &WebServerForm::changed, this, &ConnectWebView::render);
    connect(m_form, &WebServerForm::formReset, this, &ConnectWebView::fillFields);
    // The saved record's name can change the header while the form shows.
    connect(&settings, &AppSettings::ftpChanged, this, &ConnectWebView::render);
    m_keys = new PageKeys(
        this, [this] { performKey(true); }, [this] { performKey(false); });
    // render uses m_keys at once, so the keys have to exist before this first call.
    render();
}

void ConnectWebView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown again after its window was closed: the form starts from the saved record, as when it
    // was first opened; what was typed and not saved is dropped. A window coming back from being
    // minimised keeps it, and a test or its results stay as they are.
    if (m_appeared && !event->spontaneous() && m_form->phase() == Phase::editing)
        m_form->perform(ConnectWebContent::Action::editSettings);
    // Set after the test above, so the first showing resets nothing: the constructor has already
    // filled the form.
    m_appeared = true;
}

// Works on m_shown, so a key presses what is on the screen. The first enabled button with the
// matching flag is taken; when there is none, such as a submit button still disabled, the key does
// nothing.
void ConnectWebView::performKey(bool isDefault)
{
    for (const ConnectWebContent::Button& button : std::as_const(m_shown.buttons)) {
        if ((isDefault ? button.isDefault : button.isCancel) && button.enabled) {
            m_form->perform(button.action);
            // Performing the action can lead to a render that replaces m_shown and the list being
            // walked, so the loop must not go on.
            return;
        }
    }
}

void ConnectWebView::render()
{
    const ConnectWebContent content = m_form->content();
    // m_hasShown guards the first call, when m_shown is a blank value with no body behind it.
    if (m_hasShown && content == m_shown)
        return;
    // The form's fields stay while the form shows: only its header and button follow edits.
    if (m_hasShown && content.phase == Phase::editing && m_shown.phase == Phase::editing) {
        // Rebuilding here would throw away the cursor and the focus at each keystroke. The last
        // button is the submit button, by the order in which ConnectWebContent::compute lists
        // them.
        m_submit->setText(content.buttons.last().label);
        m_submit->setEnabled(content.buttons.last().enabled);
        m_body->findChild<QLabel*>(QStringLiteral("title"))->setText(content.title);
        // performKey reads the enabled flag from m_shown, so without this Return would follow the
        // old state of the button.
        m_shown = content;
        return;
    }
    // Taken while the old body is still in place, so that placeFocus can work from it once the new
    // one is there.
    const PageKeys::Focus focus = m_keys->focusIn(m_body);
    QWidget* body = content.phase == Phase::editing   ? makeEditing(content)
                    : content.phase == Phase::testing ? makeTesting(content)
                                                      : makeResults(content);
    if (m_body) {
        layout()->replaceWidget(m_body, body);
        m_keys->holdFocus(focus);
        m_body->hide();
        // A click on a button in this body may be what led here, so the body can't be destroyed
        // until control is back in the event loop. Until then it is hidden.
        m_body->deleteLater();
    } else {
        layout()->addWidget(body);
    }
    body->show();
    m_body = body;
    // Must come before fillFields, which returns early unless m_shown is in the editing phase.
    m_shown = content;
    if (content.phase == Phase::editing)
        fillFields();
    if (m_hasShown)
        m_keys->placeFocus(focus, body, m_default);
    m_hasShown = true;
}

void ConnectWebView::fillFields()
{
    // The form can be reset while the test or the results are shown. There are no fields then, and
    // m_host is null as the mark of it.
    if (!m_host || m_shown.phase != Phase::editing)
        return;
    const FtpSettings ftp = m_form->ftp();
    // Each setText below calls readFields. Without the flag, setting the host would store the
    // port, user and other fields as they were before the fill, over the values about to be shown.
    m_filling = true;
    m_host->setText(ftp.host);
    m_port->setText(portText(ftp.port));
    m_user->setText(ftp.user);
    m_password->setText(ftp.password);
    m_indexPath->setText(ftp.indexPath);
    m_publicURL->setText(ftp.publicURL);
    m_secure->setChecked(ftp.secure);
    m_filling = false;
}

void ConnectWebView::readFields()
{
    if (m_filling)
        return;
    // Starts from the form's copy so that the port has a value to keep: with 2121 stored and the
    // field cleared, toInt fails and 2121 stays. A readable 70000 is stored as it is;
    // ConnectWebContent::normalised turns it into 21.
    FtpSettings ftp = m_form->ftp();
    ftp.host = m_host->text();
    // A port that does not read as a number in the user's locale keeps the last one that did.
    bool ok = false;
    const int port = QLocale().toInt(m_port->text(), &ok);
    if (ok)
        ftp.port = port;
    ftp.user = m_user->text();
    ftp.password = m_password->text();
    ftp.indexPath = m_indexPath->text();
    ftp.publicURL = m_publicURL->text();
    ftp.secure = m_secure->isChecked();
    m_form->setFtp(ftp);
}

QWidget* ConnectWebView::makeEditing(const ConnectWebContent& content)
{
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QHBoxLayout* title = ScreenParts::title(content.title, {}, body, true);
    // render finds the header by this name to change its text, so the label must be the first item
    // of the title's layout.
    title->itemAt(0)->widget()->setObjectName(QStringLiteral("title"));
    column->addLayout(title);
    column->addWidget(ScreenParts::secondary(content.text, body));

    RoundedPanel* group = ScreenParts::group(body);
    auto* form = new QFormLayout(group);
    form->setContentsMargins(14, 12, 14, 12);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_host = m_port = m_user = m_password = m_indexPath = m_publicURL = nullptr;
    // In the order of the text fields in ConnectWebContent::fields, so the third one that isn't a
    // toggle lands in m_user. The two lists must agree in order and length.
    QLineEdit** edits[] = {&m_host, &m_port, &m_user, &m_password, &m_indexPath, &m_publicURL};
    int next = 0;
    for (const Field& field : ConnectWebContent::fields()) {
        if (field.kind == Field::Kind::toggle) {
            m_secure = new QCheckBox(field.label, group);
            m_secure->setAccessibleName(field.label);
            connect(m_secure, &QCheckBox::toggled, this, &ConnectWebView::readFields);
            form->addRow(m_secure);
            continue;
        }
        // No text is set while the fields are being made: readFields reads them all, and a signal
        // now would meet one that is still null. render fills them once the body is complete.
        auto* edit = new QLineEdit(group);
        edit->setPlaceholderText(field.placeholder);
        edit->setAccessibleName(field.label);
        if (field.kind == Field::Kind::password)
            edit->setEchoMode(QLineEdit::Password);
        if (field.kind == Field::Kind::port) {
            // A hint for on-screen keyboards, not a check: other characters can still be typed or
            // pasted, and readFields has to cope with them.
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
            edit->setMaximumWidth(120);
        }
        // The text, not only the user's edits: a screen reader or voice input sets it whole.
        // Filling the fields from the form is told apart by m_filling.
        connect(edit, &QLineEdit::textChanged, this, &ConnectWebView::readFields);
        // The row label is the field's buddy, so the field is read by its label.
        auto* label = new QLabel(field.label, group);
        label->setBuddy(edit);
        form->addRow(label, edit);
        *edits[next++] = edit;
    }
    column->addWidget(group);
    column->addWidget(ScreenParts::caption(content.footer, body));
    addButtons(body, content);
    column->addStretch();
    return body;
}

QWidget* ConnectWebView::makeTesting(const ConnectWebContent& content)
{
    // Both pointed into the body that is about to go. There are no buttons here and addButtons
    // isn't called, so m_default is cleared by hand before render passes it to placeFocus.
    m_host = nullptr;
    m_default = nullptr;
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->addStretch();
    column->addWidget(ScreenParts::spinner(body), 0, Qt::AlignHCenter);
    QLabel* text = ScreenParts::secondary(content.text, body);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addStretch();
    return body;
}

QWidget* ConnectWebView::makeResults(const ConnectWebContent& content)
{
    // Tells fillFields that there are no fields; addButtons takes care of m_default.
    m_host = nullptr;
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(ScreenParts::title(content.title, {}, body, true));
    column->addWidget(ScreenParts::secondary(content.text, body));
    // A report without checks gets no panel, rather than an empty one.
    if (!content.rows.isEmpty()) {
        RoundedPanel* group = ScreenParts::group(body);
        auto* rows = new QVBoxLayout(group);
        rows->setContentsMargins(14, 12, 14, 12);
        rows->setSpacing(10);
        for (const ConnectWebContent::CheckRow& row : content.rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            // A column 18 wide, so that the labels line up whatever the icon.
            const QColor color = row.tone == ConnectWebContent::Tone::secondary
                                     ? StatusColors::secondary(palette())
                                     : toneColor(row.tone, palette());
            auto* iconColumn = new QWidget(group);
            iconColumn->setFixedWidth(18);
            auto* iconLayout = new QVBoxLayout(iconColumn);
            iconLayout->setContentsMargins(0, 1, 0, 0);
            iconLayout->addWidget(ScreenParts::symbol(row.symbol, 16, iconColumn, color));
            iconLayout->addStretch();
            line->addWidget(iconColumn, 0, Qt::AlignTop);
            auto* text = new QVBoxLayout;
            text->setSpacing(2);
            // The server's words, shown as they are.
            QLabel* label = new QLabel(row.label, group);
            // By default QLabel guesses whether its text is rich, so a label holding tags would be
            // drawn as markup.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            text->addWidget(label);
            text->addWidget(ScreenParts::caption(row.detail, group));
            line->addLayout(text, 1);
            rows->addLayout(line);
        }
        column->addWidget(group);
    }
    column->addWidget(ScreenParts::caption(content.footer, body));
    addButtons(body, content);
    column->addStretch();
    return body;
}

void ConnectWebView::addButtons(QWidget* body, const ConnectWebContent& content)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch();
    m_default = nullptr;
    for (const ConnectWebContent::Button& spec : content.buttons) {
        QPushButton* button = ScreenParts::button(spec.label, spec.isDefault, body);
        button->setEnabled(spec.enabled);
        // The form and the action are captured by value: spec refers into content, which need not
        // outlive this call.
        connect(button, &QPushButton::clicked, m_form,
                [form = m_form, action = spec.action] { form->perform(action); });
        row->addWidget(button);
        // Set for the editing body alone; render uses it just when going from one editing content
        // to another.
        if (spec.action == ConnectWebContent::Action::submit)
            m_submit = button;
        if (spec.isDefault)
            m_default = button;
    }
    // The body must already have a QVBoxLayout. The row lands at the point of the call, so callers
    // add the stretch afterwards.
    static_cast<QVBoxLayout*>(body->layout())->addLayout(row);
}

} // namespace telvane
