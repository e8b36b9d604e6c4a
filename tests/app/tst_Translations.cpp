/*
 * Checks the language of the program's texts by running this same executable again as a child.
 * Called with --texts, main() goes to printTexts(), which installs the catalogues for its
 * environment and prints the language and four texts; otherwise it runs the tests. A table row
 * gives the locale variables for one child and the five lines expected from it. A new process per
 * row gives each a locale read afresh from its environment.
 */
#include "app/MenuModel.h"
#include "library/HomeStats.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstring>

using namespace telvane;

namespace {

// The child's part: the catalogues for the locale its environment gives, as the executable
// installs them, and a few texts of ours and of Qt's, one a line.
int printTexts(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QString language = test::installCatalogues(QLocale::system());
    HomeStats stats;
    // One video and two channels, so the line needs both a singular and a plural: "1 Video · 2
    // Kanäle".
    stats.takeSetupAnswer(QByteArray(R"({"library":{"total":1},"channels":[{},{}]})"));
    // The order is that of the expected lists below. A missing statistic becomes an empty line,
    // which the parent drops, so the comparison fails on the length.
    const QStringList lines{
        language,
        MenuModel::statusText(MenuModel::State{}),
        stats.folderStats.value_or(QString()),
        QCoreApplication::translate("QPlatformTheme", "Cancel"),
        QCoreApplication::translate("RenderViewContextMenuQt", "Reload"),
    };
    std::fputs(qPrintable(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
    return 0;
}

} // namespace

// Which catalogues the desktop's language settings choose: LANGUAGE's list, then LC_ALL,
// LC_MESSAGES and LANG, as the desktop's other programs read them.
class TranslationsTest : public QObject
{
    Q_OBJECT

private slots:
    void languageOfTheDesktop_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("texts");

        const QStringList german{"de", "Noch nicht eingerichtet", "1 Video · 2 Kanäle", "Abbrechen",
                                 "Neu laden"};
        const QStringList english{"en", "Not set up yet", "1 video · 2 channels", "Cancel",
                                  "Reload"};
        QTest::newRow("LANGUAGE=de") << QStringList{"LANG=C.UTF-8", "LANGUAGE=de"} << german;
        QTest::newRow("a region of a language we have")
            << QStringList{"LANG=de_AT.UTF-8"} << german;
        QTest::newRow("LC_MESSAGES over LANG")
            << QStringList{"LANG=en_GB.UTF-8", "LC_MESSAGES=de_CH.UTF-8"} << german;
        // Qt has French, we have not: Qt's buttons follow our language, not the first listed.
        QTest::newRow("the first of LANGUAGE's we have")
            << QStringList{"LANG=C.UTF-8", "LANGUAGE=fr:de"} << german;
        QTest::newRow("no language set") << QStringList{"LANG=C.UTF-8"} << english;
        QTest::newRow("English first")
            << QStringList{"LANG=de_DE.UTF-8", "LANGUAGE=en:de"} << english;
        QTest::newRow("only languages we have not")
            << QStringList{"LANG=fr_FR.UTF-8", "LANGUAGE=fr:it"} << english;
    }

    void languageOfTheDesktop()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, texts);
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        // Values inherited from the tester's own desktop would otherwise decide the result, as
        // LC_ALL does over LANG.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            variables.remove(QString::fromLatin1(name));
        // "LANG=de_AT.UTF-8" is split at its first equals sign into name and value.
        for (const QString& assignment : environment)
            variables.insert(assignment.section(QLatin1Char('='), 0, 0),
                             assignment.section(QLatin1Char('='), 1));
        QProcess child;
        child.setProcessEnvironment(variables);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--texts")});
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
        // The output ends in a newline, and skipping empty parts removes the empty piece after it.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 texts);
    }
};

int main(int argc, char* argv[])
{
    // Handled before QTest sees the arguments, since it would reject an option it doesn't know.
    if (argc == 2 && std::strcmp(argv[1], "--texts") == 0)
        return printTexts(argc, argv);
    QCoreApplication application(argc, argv);
    TranslationsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Translations.moc"
