// What the settings screen shows, and what its Save writes, as functions of the models' state
// and the form values.
#include "screens/SettingsContent.h"
#include "screens/SettingsForm.h"

#include <QTest>

using namespace telvane;

using Action = SettingsContent::Action;
using Button = SettingsContent::Button;
using Inputs = SettingsContent::Inputs;
using SourceRow = SettingsContent::SourceRow;

// Checks the settings screen's logic without opening a window: tests build model state and form
// values by hand, and nearly all pass them to SettingsContent::compute or SettingsForm::cleaned
// and compare the result. A slot whose name ends in _data fills a table, and Qt Test then runs the
// slot of the same name once per row, where QFETCH reads the columns by name. Those columns travel
// as metatypes, so the project's own column types are declared here, at global scope, before a
// test uses them. The tests share no fields, so they don't depend on running in a given order.
Q_DECLARE_METATYPE(telvane::SettingsContent::Inputs)
Q_DECLARE_METATYPE(telvane::SettingsContent::SourceRow)
Q_DECLARE_METATYPE(telvane::SettingsForm)
Q_DECLARE_METATYPE(telvane::FtpSettings)
Q_DECLARE_METATYPE(telvane::KeepAwakeMode)

namespace {

// Model state for a chosen folder. The name is the text after the last slash, so "/srv/Movies"
// gives "Movies"; a root ending in a slash would give an empty name. The path and hasMediaRoot are
// separate fields, so both are set here.
Inputs folder(const QString& root, bool online, bool remount = false)
{
    Inputs inputs;
    inputs.mediaRoot = root;
    inputs.hasMediaRoot = true;
    inputs.folderName = root.section(QLatin1Char('/'), -1);
    inputs.folderOnline = online;
    inputs.hasRemountURL = remount;
    return inputs;
}

// Web server settings that count as set up unless the caller passes an empty password. The port
// isn't set, so it keeps the default of FtpSettings.
FtpSettings library(const QString& publicURL, const QString& password = QStringLiteral("pw"))
{
    FtpSettings ftp;
    ftp.host = QStringLiteral("ftp.example.org");
    ftp.user = QStringLiteral("me");
    ftp.password = password;
    ftp.indexPath = QStringLiteral("/public_html/media/media-index.json");
    ftp.publicURL = publicURL;
    return ftp;
}

// Flattens a row into one line so that a failed QCOMPARE prints both versions in readable form.
// Flags add text only when they differ from the usual state: a disabled Remove button would read
// "Remove (disabled) (destructive)". A button's action isn't part of the text, so two rows that
// differ only there look the same.
QString describe(const SourceRow& row)
{
    QStringList buttons;
    for (const Button& button : row.buttons)
        buttons << button.text + (button.enabled ? "" : " (disabled)") +
                       (button.destructive ? " (destructive)" : "");
    return QStringList{row.symbol, row.title, row.location,
                       row.status + (row.statusIsProblem ? " (problem)" : ""), buttons.join(", ")}
        .join(" | ");
}

} // namespace

class TestSettingsContent : public QObject
{
    Q_OBJECT

private slots:
    // The rows vary three facts: whether a folder is chosen, whether it is online, and whether a
    // remount address is known. The last one changes only the wording of the offline status.
    void folderRow_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<SourceRow>("expected");

        // Default inputs stand for no chosen folder: the title has no folder name in front, and
        // adding a folder is the only button.
        QTest::newRow("no folder")
            << Inputs() << SourceRow{"folder.fill", "Folder on this computer",
                                     "None",        "Choose the folder or drive with your videos",
                                     false,         {{Action::addFolder, "Add a Video Folder…"}}};
        // The first two buttons leave the trailing flags at their defaults; Remove spells them out
        // as enabled and destructive.
        const QList<Button> online = {{Action::revealFolder, "Show in File Manager"},
                                      {Action::changeFolder, "Change…"},
                                      {Action::removeFolder, "Remove", true, true}};
        QTest::newRow("connected") << folder("/srv/Movies", true)
                                   << SourceRow{"folder.fill", "Movies · Folder on this computer",
                                                "/srv/Movies", "Connected",
                                                false,         online};
        // A missing folder can't be shown in the file manager, but it can still be changed or
        // removed, so only the first button is disabled. Writing to the copy leaves the online
        // list as it was.
        QList<Button> offline = online;
        offline[0].enabled = false;
        QTest::newRow("offline on a drive") << folder("/media/usb/Movies", false)
                                            << SourceRow{"folder.fill",
                                                         "Movies · Folder on this computer",
                                                         "/media/usb/Movies",
                                                         "Offline: is the drive plugged in?",
                                                         true,
                                                         offline};
        // Differs from the drive case in path and remount flag; a known remount address turns the
        // question about the drive into a message about the network share.
        QTest::newRow("offline on a share")
            << folder("/mnt/nas/Movies", false, true)
            << SourceRow{"folder.fill",
                         "Movies · Folder on this computer",
                         "/mnt/nas/Movies",
                         "Offline: its network share isn't connected",
                         true,
                         offline};
        // A share known by its remount address but online reads as any connected folder.
        QTest::newRow("share online") << folder("/mnt/nas/Movies", true, true)
                                      << SourceRow{"folder.fill",
                                                   "Movies · Folder on this computer",
                                                   "/mnt/nas/Movies",
                                                   "Connected",
                                                   false,
                                                   online};
    }
    void folderRow()
    {
        QFETCH(Inputs, inputs);
        QFETCH(SourceRow, expected);
        // The form is left at its defaults, so the expected row has to come from the inputs alone.
        const SourceRow row = SettingsContent::compute(inputs, SettingsForm()).folder;
        // The text comparison goes first because it shows what differs. The equality check after
        // it also covers what the text leaves out.
        QCOMPARE(describe(row), describe(expected));
        QVERIFY(row == expected);
    }

    void webRow_data()
    {
        QTest::addColumn<FtpSettings>("ftp");
        QTest::addColumn<SourceRow>("expected");

        const QList<Button> remove = {{Action::removeWeb, "Remove", true, true}};
        // A public URL alone isn't enough: with an empty password the row stays at "None" and
        // offers no Remove.
        QTest::newRow("empty password: not set up, no button")
            << library("https://videos.example.com/media/", "")
            << SourceRow{"globe", "Web server",
                         "None",  "Optional: fill in Web server library below",
                         false,   {}};
        QTest::newRow("default record")
            << FtpSettings() << SourceRow{"globe", "Web server",
                                          "None",  "Optional: fill in Web server library below",
                                          false,   {}};
        // The path segment after "/k/" is replaced by an ellipsis, so the key doesn't appear on
        // screen, while the rest of the URL stays readable.
        QTest::newRow("title from the public URL's host, key segment masked")
            << library("https://videos.example.com/k/s3cr3t-key/media/")
            << SourceRow{"globe",
                         "videos.example.com · Web server",
                         "https://videos.example.com/k/…/media/",
                         "Set up",
                         false,
                         remove};
        // Masking runs up to the next slash, so "two?k=3" disappears as one piece, query mark
        // included. The final "/k/" has nothing after it and stays as it is.
        QTest::newRow("every key segment masked, a bare /k/ kept")
            << library("https://cdn.example.com/k/one/x/k/two?k=3/k/")
            << SourceRow{"globe",
                         "cdn.example.com · Web server",
                         "https://cdn.example.com/k/…/x/k/…/k/",
                         "Set up",
                         false,
                         remove};
        // The title takes the host in its ASCII (Punycode) form, while the location keeps the URL
        // as it was typed.
        QTest::newRow("host in its encoded form") << library("https://bücher.example/media/")
                                                  << SourceRow{"globe",
                                                               "xn--bcher-kva.example · Web server",
                                                               "https://bücher.example/media/",
                                                               "Set up",
                                                               false,
                                                               remove};
        // Without a scheme this parses as a relative path with no host, so the title uses the FTP
        // host. The key is masked even at the very end, with no slash after it.
        QTest::newRow("a URL without a host falls back to the FTP host")
            << library("media/k/abc")
            << SourceRow{"globe", "ftp.example.org · Web server", "media/k/…", "Set up", false,
                         remove};
        // The space makes the host invalid, yet the key is still masked, so masking must not
        // depend on the URL being parsable.
        QTest::newRow("an unparsable URL falls back to the FTP host")
            << library("https://exa mple.com/k/abc/") << SourceRow{"globe",
                                                                   "ftp.example.org · Web server",
                                                                   "https://exa mple.com/k/…/",
                                                                   "Set up",
                                                                   false,
                                                                   remove};
    }
    void webRow()
    {
        QFETCH(FtpSettings, ftp);
        QFETCH(SourceRow, expected);
        Inputs inputs;
        // The web row is computed from the FTP settings in the inputs; the form passed below holds
        // only defaults.
        inputs.ftp = ftp;
        const SourceRow row = SettingsContent::compute(inputs, SettingsForm()).web;
        QCOMPARE(describe(row), describe(expected));
    }

    // With an empty public URL the location falls back to the FTP host, and the same masking
    // applies to it. webHost returns that host unchanged.
    void webLocationWithoutPublicURLIsTheHost()
    {
        FtpSettings ftp = library("");
        ftp.host = QStringLiteral("ftp.example.org/k/x");
        QCOMPARE(SettingsContent::webLocation(ftp), QStringLiteral("ftp.example.org/k/…"));
        QCOMPARE(SettingsContent::webHost(ftp), QStringLiteral("ftp.example.org/k/x"));
    }

    // A key that is more than blanks wins over the token. Otherwise the token decides between
    // "Built in" and the text about connecting later.
    void claudeState_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own key") << "sk-ant"
                                 << ""
                                 << "Your own key";
        QTest::newRow("own key with blanks") << "  sk-ant\n"
                                             << "tok"
                                             << "Your own key";
        // Blanks don't count as a key, so this falls through to the token.
        QTest::newRow("blanks only, token") << " \t\n "
                                            << "tok"
                                            << "Built in";
        QTest::newRow("blanks only, no token") << "   "
                                               << ""
                                               << "Built in (connects when the server starts)";
    }
    void claudeState()
    {
        QFETCH(QString, key);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        // The token belongs to the model's state and the key to the form, so the label depends on
        // both arguments.
        Inputs inputs;
        inputs.aiToken = token;
        SettingsForm form;
        form.anthropicKey = key;
        QCOMPARE(SettingsContent::compute(inputs, form).claudeState, expected);
    }

    void keepAwakeNote_data()
    {
        QTest::addColumn<KeepAwakeMode>("mode");
        QTest::addColumn<bool>("battery");
        QTest::addColumn<QString>("expected");
        // Begins with a space because it is appended straight after the last sentence of the note
        // for the mode.
        const QString laptop = " On a laptop, closing the lid still puts it to sleep and stops the "
                               "channels; keep it open, or use it plugged in with an external "
                               "display.";
        const QString off =
            "The computer may sleep when idle, and the channels stop until it wakes.";
        const QString on = "Like Caffeine: the computer won't sleep on its own while channels "
                           "are on the air. The screen can still turn off.";
        QTest::newRow("off, battery") << KeepAwakeMode::off << true << off + laptop;
        QTest::newRow("off, no battery") << KeepAwakeMode::off << false << off;
        QTest::newRow("always, no battery") << KeepAwakeMode::always << false << on;
        // Shares its main text with "always"; only the battery flag adds the laptop sentence.
        QTest::newRow("on power, battery") << KeepAwakeMode::onPower << true << on + laptop;
    }
    void keepAwakeNote()
    {
        QFETCH(KeepAwakeMode, mode);
        QFETCH(bool, battery);
        QFETCH(QString, expected);
        Inputs inputs;
        inputs.keepAwake = mode;
        inputs.hasBattery = battery;
        QCOMPARE(SettingsContent::compute(inputs, SettingsForm()).keepAwakeNote, expected);
    }

    void taskbarRowOnlyWhereWindowsCanLeaveTheTaskbar()
    {
        Inputs inputs;
        inputs.showInDock = true;
        // taskbarChoice is still at its default here, and the first half of the test relies on
        // that default allowing the choice.
        SettingsContent content = SettingsContent::compute(inputs, SettingsForm());
        QVERIFY(content.showInDockEnabled);
        QCOMPARE(content.showInDockNote,
                 QStringLiteral("Off: Telvane lives in the system tray only. On: its windows also "
                                "show in the taskbar (and in Alt-Tab) while one is open."));
        // Only this field changes, so the differences in the second result come from it alone.
        inputs.taskbarChoice = false;
        content = SettingsContent::compute(inputs, SettingsForm());
        QVERIFY(!content.showInDockEnabled);
        // The stored choice is shown as it is, not changed.
        QVERIFY(content.showInDock);
        QCOMPARE(content.showInDockNote,
                 QStringLiteral("Not available on this desktop: Wayland windows always show in "
                                "the taskbar."));
    }

    // The caption follows the form value, not the saved port, and never groups the digits.
    void appleTvAddressFollowsTheForm()
    {
        Inputs inputs;
        inputs.hostName = QStringLiteral("den.local");
        SettingsForm form;
        // Five digits, so a grouped number such as 12,345 would fail the comparison.
        form.port = 12345;
        QCOMPARE(SettingsContent::compute(inputs, form).appleTvAddress,
                 QStringLiteral("Apple TV address: http://den.local:12345"));
    }

    // Only the exact text "keep" selects the folder note. The match is case-sensitive, so "Keep"
    // gets the Trash note like any other value.
    void originalsNote_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("start");
        QTest::newRow("keep") << "keep"
                              << "Set aside in a \"Telvane Originals\" folder";
        QTest::newRow("trash") << "trash"
                               << "Moved to the drive's Trash";
        QTest::newRow("anything else") << "Keep"
                                       << "Moved to the drive's Trash";
    }
    void originalsNote()
    {
        QFETCH(QString, mode);
        QFETCH(QString, start);
        SettingsForm form;
        form.originalsMode = mode;
        // Only the beginning is compared, so the rest of the note can be reworded without breaking
        // this test.
        QVERIFY(SettingsContent::compute(Inputs(), form).originalsNote.startsWith(start));
    }

    void cleaned_data()
    {
        QTest::addColumn<SettingsForm>("form");
        QTest::addColumn<SettingsForm>("expected");

        // Builds a form that differs from the default only in its two ports.
        const auto ports = [](int port, int ftpPort) {
            SettingsForm form;
            form.port = port;
            form.ftp.port = ftpPort;
            return form;
        };
        // The two ports follow different rules. The server port is clamped to 1024–65535, so 80
        // becomes 1024 and 70000 becomes 65535. An FTP port outside 1–65535 is replaced by 21
        // instead, so 65536 becomes 21, not 65535.
        QTest::newRow("80 → 1024") << ports(80, 21) << ports(1024, 21);
        QTest::newRow("70000 → 65535") << ports(70000, 21) << ports(65535, 21);
        QTest::newRow("8080 unchanged") << ports(8080, 21) << ports(8080, 21);
        QTest::newRow("bounds unchanged") << ports(1024, 1) << ports(1024, 1);
        QTest::newRow("negative → 1024, FTP 65535 kept") << ports(-5, 65535) << ports(1024, 65535);
        QTest::newRow("FTP 0 → 21") << ports(3000, 0) << ports(3000, 21);
        QTest::newRow("FTP 65536 → 21") << ports(3000, 65536) << ports(3000, 21);
        QTest::newRow("FTP 2121 kept") << ports(3000, 2121) << ports(3000, 2121);

        SettingsForm blanks;
        blanks.viewerPassword = QStringLiteral("  open sesame \n");
        blanks.anthropicKey = QStringLiteral("\t ");
        // The trailing character is a no-break space, which counts as a blank and is trimmed as
        // well; the ordinary space inside the text stays.
        blanks.tmdbKey = QStringLiteral("\r\neyJ token\u00a0");
        blanks.originalsMode = QStringLiteral("trash");
        blanks.ftp = library(" https://videos.example.com/media/ ", " pass word ");
        blanks.ftp.host = QStringLiteral(" ftp.example.org\n");
        blanks.ftp.user = QStringLiteral("\tme ");
        blanks.ftp.indexPath = QStringLiteral(" /index.json");
        blanks.ftp.secure = true;
        // Starts as a copy, so fields not reassigned below, such as the mode and the secure flag,
        // are expected to come through unchanged.
        SettingsForm trimmed = blanks;
        trimmed.viewerPassword = QStringLiteral("open sesame");
        // A text of blanks only ends up empty. QString's equality treats null and empty strings
        // alike, so either would match.
        trimmed.anthropicKey = QString();
        trimmed.tmdbKey = QStringLiteral("eyJ token");
        trimmed.ftp.host = QStringLiteral("ftp.example.org");
        trimmed.ftp.user = QStringLiteral("me");
        trimmed.ftp.password = QStringLiteral("pass word");
        trimmed.ftp.indexPath = QStringLiteral("/index.json");
        trimmed.ftp.publicURL = QStringLiteral("https://videos.example.com/media/");
        QTest::newRow("texts trimmed at both ends only; mode and FTPS unchanged")
            << blanks << trimmed;
    }
    void cleaned()
    {
        QFETCH(SettingsForm, form);
        QFETCH(SettingsForm, expected);
        const SettingsForm saved = form.cleaned();
        // The ports are compared on their own first so that a failure prints the numbers; the full
        // comparison at the end would only report that the forms differ.
        QCOMPARE(saved.port, expected.port);
        QCOMPARE(saved.ftp.port, expected.ftp.port);
        QVERIFY(saved == expected);
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestSettingsContent)
#include "tst_SettingsContent.moc"
