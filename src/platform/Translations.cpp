#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace telvane::Translations {

namespace {

const QString kCatalogue = QStringLiteral("telvane-server");

// Loads `name` for `locale` (de_AT falls back to de) and installs it, owned by the application.
bool installCatalogue(const QString& name, const QLocale& locale, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace

QString installedFolder()
{
    // Absolute even where it does not exist: an empty folder would have the catalogues looked up
    // in the working directory.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/telvane-server/translations"));
}

namespace {
QString chosenLanguage = QStringLiteral("en");
} // namespace

QString acceptLanguage()
{
    return chosenLanguage == QLatin1String("en") ? chosenLanguage
                                                 : chosenLanguage + QStringLiteral(", en;q=0.5");
}

QString install(const QString& folder, const QLocale& locale)
{
    // In the order of the user's preference: LANGUAGE=fr:de on a box without French gives German,
    // and Qt's catalogue then follows ours rather than the first language listed.
    for (const QString& language : locale.uiLanguages()) {
        const QLocale candidate(language);
        if (candidate.language() == QLocale::C)
            continue;
        if (candidate.language() == QLocale::English)
            break;
        if (installCatalogue(kCatalogue, candidate, folder)) {
            // Qt's dialogs and the web pages' context menus; a file, read when it is loaded,
            // not the web engine.
            const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
            installCatalogue(QStringLiteral("qtbase"), candidate, qtFolder);
            installCatalogue(QStringLiteral("qtwebengine"), candidate, qtFolder);
            chosenLanguage = QLocale::languageToCode(candidate.language());
            return chosenLanguage;
        }
    }
    installCatalogue(kCatalogue, QLocale(QLocale::English), folder);
    chosenLanguage = QStringLiteral("en");
    return chosenLanguage;
}

} // namespace telvane::Translations
