/*
 * Turns a phase, a form and a test report into the texts, check rows and buttons to show. compute
 * branches on the phase: editing asks isReady whether submit may be pressed, testing has a single
 * line of text, and results pass the report's checks through row. Nothing is remembered between
 * calls, so a caller can compare two results to see whether the page has to change.
 */
#include "screens/ConnectWebContent.h"

namespace telvane {

namespace {

QString riskText()
{
    return ConnectWebContent::tr(
        "Use at your own risk. Telvane doesn't host, watch over or support your web server: your "
        "host's limits, terms, bandwidth and uptime apply, and many shared hosts limit video. The "
        "library is public to anyone with its address unless your server restricts it. Connect "
        "tests the basics once; after that it either works or it doesn't.");
}

// Empty text is blank too, as the loop finds nothing to refuse.
bool blank(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

// The port can't hold back the submit, because normalised replaces an unusable one.
bool ConnectWebContent::isReady(const FtpSettings& form)
{
    return !blank(form.host) && !blank(form.user) && !blank(form.password) &&
           !blank(form.indexPath) && !blank(form.publicURL);
}

FtpSettings ConnectWebContent::normalised(const FtpSettings& form)
{
    // Copied field by field from a default record: a field added to FtpSettings must be added
    // here, or it falls back to its default.
    FtpSettings record;
    // QString::trimmed takes spaces, tabs and line breaks from both ends.
    record.host = form.host.trimmed();
    // 1 and 65535 stay as they are; 0 and 70000 both become 21.
    record.port = form.port >= 1 && form.port <= 65535 ? form.port : 21;
    record.user = form.user.trimmed();
    record.password = form.password.trimmed();
    record.indexPath = form.indexPath.trimmed();
    record.publicURL = form.publicURL.trimmed();
    record.secure = form.secure;
    return record;
}

// The status is matched exactly, case included. Any other word, or none, ends in the neutral row
// at the bottom, so the check is still listed.
ConnectWebContent::CheckRow ConnectWebContent::row(const WebServerCheck& check)
{
    if (check.status == QLatin1String("ok"))
        return {QStringLiteral("checkmark.circle.fill"), Tone::green, check.label, check.detail};
    if (check.status == QLatin1String("warn"))
        return {QStringLiteral("exclamationmark.triangle.fill"), Tone::orange, check.label,
                check.detail};
    if (check.status == QLatin1String("fail"))
        return {QStringLiteral("xmark.circle.fill"), Tone::red, check.label, check.detail};
    return {QStringLiteral("minus.circle"), Tone::secondary, check.label, check.detail};
}

// The order is a contract with ConnectWebView::makeEditing, which hands its line edits out by
// position and skips the toggle. Move or add a text field in both places.
QList<ConnectWebContent::Field> ConnectWebContent::fields()
{
    using Kind = Field::Kind;
    // Made on each call: the labels are in the language of the moment.
    return {
        {tr("FTP host"), Kind::text, QStringLiteral("ftp.example.com")},
        {tr("Port"), Kind::port, {}},
        {tr("Username"), Kind::text, {}},
        {tr("Password"), Kind::password, {}},
        {tr("Index file path"), Kind::text, QStringLiteral("/media/media-index.json")},
        {tr("Public URL"), Kind::text, QStringLiteral("https://example.com/media/")},
        {tr("Use FTPS"), Kind::toggle, {}},
    };
}

ConnectWebContent ConnectWebContent::compute(Phase phase, const FtpSettings& form,
                                             const FtpSettings& saved,
                                             const WebServerReport& report)
{
    ConnectWebContent content;
    content.phase = phase;
    switch (phase) {
    case Phase::editing:
        // The saved record decides the wording, not the form, so the title doesn't change while
        // the user types.
        content.title = saved.isSet() ? tr("Edit Web Server") : tr("Connect Web Server");
        content.text = tr(
            "A library you keep on your own website: an FTP login that can write to a folder, and "
            "the HTTPS address that same folder is served at. Its channels and schedules live on "
            "the server, so connecting brings them all back. The password is kept in your "
            "keyring.");
        content.footer = riskText();
        // Submit must stay last: ConnectWebView::render updates the last button in place while the
        // fields are edited.
        content.buttons = {
            Button{tr("Cancel"), Action::cancel, true, false, true},
            Button{saved.isSet() ? tr("Save and Test") : tr("Connect and Test"), Action::submit,
                   isReady(form), true},
        };
        break;
    case Phase::testing:
        // Title, footer and buttons stay empty here, so neither Return nor Escape has a button to
        // press during the test.
        content.text = tr("Connecting and testing your web server…");
        break;
    case Phase::results:
        content.title = report.ok ? tr("Connected") : tr("Not working yet");
        content.text = report.ok ? tr("Your web server passed the checks. Open it from Home.")
                                 : tr("Fix what's marked and try again. The settings are "
                                      "saved either way.");
        for (const WebServerCheck& check : report.checks)
            content.rows.append(row(check));
        content.footer = riskText();
        // Neither button is marked as cancel, so Escape does nothing on the results.
        content.buttons = {Button{tr("Edit Settings"), Action::editSettings},
                           Button{tr("Done"), Action::done, true, true}};
        break;
    }
    return content;
}

} // namespace telvane
