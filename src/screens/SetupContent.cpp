/*
 * Turns the wizard's state, the server's status and its address into a plain value describing one
 * setup screen. compute picks the screen by the first state field that is set, then fills an empty
 * SetupContent, mostly through one builder for each screen; parts a screen does not use keep their
 * defaults. Buttons carry an Action instead of a handler, and SetupWizard::perform carries it out.
 * No state is kept between calls, so equal input gives equal content.
 */
#include "screens/SetupContent.h"

#include "settings/AppSettings.h"

#include <QRegularExpression>

namespace telvane {

namespace {

using Action = SetupContent::Action;
using Button = SetupContent::Button;

// The sentence cut around its bold part, the placeholder after `values`: one sentence for the
// translator, who may move the bold part anywhere in it. Each placeholder is filled once, so a
// name holding a "%" is shown as it is.
EmphasisedText emphasis(const QString& sentence, const QStringList& values, const QString& bold)
{
    // A placeholder is one digit: "%12" reads as %1 followed by a 2.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    EmphasisedText text{{}, bold, {}};
    QString* part = &text.before;
    qsizetype from = 0;
    // Take values {"40", "Films"}, bold "Kids" and "30 of the %1 videos on %2 are in %3.": before
    // becomes "30 of the 40 videos on Films are in ", %3 switches `part`, and after gets ".". If
    // the sentence lacks the bold placeholder, everything ends up in before.
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(sentence)) {
        part->append(QStringView(sentence).mid(from, match.capturedStart() - from));
        from = match.capturedEnd();
        const int number = match.captured(1).toInt();
        // The bold part takes the number after the last value: %3 with two values, %1 with none. A
        // number that fits neither, such as %0, stays in the text as written.
        if (number == values.size() + 1)
            part = &text.after;
        else if (number >= 1 && number <= values.size())
            part->append(values[number - 1]);
        else
            part->append(match.captured());
    }
    part->append(QStringView(sentence).mid(from));
    return text;
}

void picker(SetupContent& content, const SetupState& state)
{
    content.screen = SetupContent::Screen::picker;
    content.caption = SetupContent::tr("STEP 1 OF 5");
    content.title = SetupContent::tr("Choose your folder");
    content.notes = {SetupContent::tr("Pick the drive or folder that holds your library. Telvane "
                                      "keeps its channel data on it too, so it travels with the "
                                      "drive.")};
    for (const SetupView::Volume& volume : state.volumes)
        content.rows.append(
            {volume.id, SetupContent::symbolFor(volume.kind), volume.name, volume.detail});
    if (content.rows.isEmpty()) {
        content.emptySymbol = QStringLiteral("externaldrive.badge.questionmark");
        content.emptyText = SetupContent::tr(
            "No drives or network shares found. Plug in a drive, connect to a share in your file "
            "manager, or choose a folder below.");
    }
    content.leading = {Button{SetupContent::tr("Choose a Folder…"), Action::chooseFolder},
                       Button{SetupContent::tr("Rescan"), Action::rescan}};
    // The two flags are isDefault and isCancel, in that order: Escape leaves, and Return has no
    // button on this screen.
    content.trailing = {Button{SetupContent::tr("Cancel"), Action::cancel, false, true}};
}

// Two folders are in play: `picked` is the one the user chose, `folder` the one suggested instead.
// useAll takes the first; the default button takes the second.
void confirm(SetupContent& content, const SetupView::Suggestion& suggestion)
{
    const QString folder = AppSettings::folderNameOf(suggestion.folder);
    const QString picked = AppSettings::folderNameOf(suggestion.picked);
    content.screen = SetupContent::Screen::confirm;
    content.title = SetupContent::tr("Use the “%1” folder?").arg(folder);
    // tr fills only %n here and picks the plural by it; %1 to %3 are left for emphasis.
    content.emphasised = emphasis(
        SetupContent::tr("%n of the %1 videos on %2 are in %3. Using that folder keeps the rest of "
                         "the drive out of your channels.",
                         nullptr, int(suggestion.videosInFolder)),
        {QString::number(suggestion.videosTotal), picked}, folder);
    content.emphasisedIsSecondary = true;
    content.path = suggestion.folder;
    content.leading = {Button{SetupContent::tr("Back"), Action::back}};
    content.trailing = {
        Button{SetupContent::tr("Use All of %1").arg(picked), Action::useAll},
        Button{SetupContent::tr("Use “%1”").arg(folder), Action::useSuggested, true}};
}

// Back is the one button and the default, so Return leads back. SetupWizard::perform then clears
// readOnly and lists the volumes anew, so a share mounted again in the meantime can show up.
void cantWrite(SetupContent& content, const QString& path)
{
    content.screen = SetupContent::Screen::cantWrite;
    content.titleSymbol = QStringLiteral("lock.fill");
    content.title =
        SetupContent::tr("Telvane can't save to “%1”").arg(AppSettings::folderNameOf(path));
    content.notes = {
        SetupContent::tr("It keeps your channels and its catalog in a hidden .telvane folder next "
                         "to the videos, so the station travels with them. This folder is "
                         "read-only."),
        SetupContent::tr("On a network share, connect with an account that can write to it (in "
                         "your file manager: unmount it, then connect to the server again). Or "
                         "pick another folder.")};
    content.path = path;
    content.leading = {Button{SetupContent::tr("Back"), Action::back, true}};
}

void onAir(SetupContent& content, const QString& path, const Station::Status& status,
           const QString& lanURL)
{
    content.screen = SetupContent::Screen::onAir;
    content.titleSymbol = QStringLiteral("antenna.radiowaves.left.and.right");
    content.title = SetupContent::tr("Setting up your station");
    // With no values the bold placeholder is %1: before is "Using ", the path is bold and after is
    // ".".
    content.emphasised = emphasis(SetupContent::tr("Using %1."), {}, path);
    content.status = SetupContent::statusLine(status, lanURL);
    content.notes = {
        SetupContent::tr("Step 2 starts by itself once the server is up: it finds your "
                         "videos, then you'll ready them for Apple TV, make channels, "
                         "and tune in.")};
    content.trailing = {Button{SetupContent::tr("Cancel"), Action::cancel, false, true}};
}

} // namespace

// The order of the tests decides when several fields are set: a chosen folder hides everything
// else, and a read-only or suggested one hides a search still marked as running.
SetupContent SetupContent::compute(const SetupState& state, const Station::Status& status,
                                   const QString& lanURL)
{
    SetupContent content;
    if (state.chosen) {
        onAir(content, *state.chosen, status, lanURL);
    } else if (state.readOnly) {
        cantWrite(content, *state.readOnly);
    } else if (state.suggestion) {
        confirm(content, *state.suggestion);
    } else if (state.looking) {
        content.screen = Screen::looking;
        content.spinner = true;
        content.notes = {SetupContent::tr("Looking for videos in %1…")
                             .arg(AppSettings::folderNameOf(*state.looking))};
    } else {
        picker(content, state);
    }
    return content;
}

// Fields are given in the order text, symbol, tone, spinner. Only the starting state spins, and it
// leaves the symbol empty; a failure shows the server's own message.
SetupContent::StatusLine SetupContent::statusLine(const Station::Status& status,
                                                  const QString& lanURL)
{
    using Kind = Station::Status::Kind;
    switch (status.kind()) {
    case Kind::stopped:
        return {SetupContent::tr("Server stopped"), QStringLiteral("pause.circle"),
                Tone::secondary};
    case Kind::starting:
        return {SetupContent::tr("Starting the server…"), {}, Tone::secondary, true};
    case Kind::running:
        return {SetupContent::tr("Server running at %1").arg(lanURL),
                QStringLiteral("checkmark.circle.fill"), Tone::green};
    case Kind::failed:
        return {status.message(), QStringLiteral("exclamationmark.triangle.fill"), Tone::orange};
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new kind has no case.
    return {};
}

QString SetupContent::symbolFor(SetupView::Volume::Kind kind)
{
    switch (kind) {
    case SetupView::Volume::Kind::drive:
        return QStringLiteral("externaldrive.fill");
    case SetupView::Volume::Kind::share:
        return QStringLiteral("server.rack");
    case SetupView::Volume::Kind::disk:
        return QStringLiteral("internaldrive.fill");
    }
    return {};
}

} // namespace telvane
