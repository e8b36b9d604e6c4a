#pragma once

#include <QLocale>
#include <QString>

// The application's texts in the desktop's language: its own catalogue and Qt's, both for the
// same language, so that a dialog's buttons never speak another language than its text.
namespace telvane::Translations {

// The catalogues' folder of an installation, or of the build tree, which has the same layout:
// share/telvane-server/translations beside the executable's bin/.
QString installedFolder();

// Installs on the running application the catalogues for the first of `locale`'s languages
// that the application has one for (`LANGUAGE` may list several), and Qt's own for it. When it
// has none, English: only the English plural forms, which turn "%n video(s)" into "1 video" and
// "2 videos". Gives the language chosen, "en" for English.
QString install(const QString& folder = installedFolder(),
                const QLocale& locale = QLocale::system());

// What the application's web views send as Accept-Language, so that the server's pages speak
// the language of the screens around them: the one `install` chose, then English, which every
// page has. "en" before anything was installed.
QString acceptLanguage();

} // namespace telvane::Translations
