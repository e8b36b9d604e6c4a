/*
 * Checks the translation catalogues against the current sources. Each test lets lupdate refresh a
 * temporary copy of a catalogue, parses that copy into a flat list of messages and inspects the
 * list, so the committed files stay unchanged. The other languages get one data row per catalogue
 * and must translate every message with the same placeholders. English is refreshed with plural
 * messages only and must have both forms of each.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace telvane::test;

namespace {

struct Message
{
    QString context;
    QString source;
    bool numerus = false;
    // True when the translation element has no type attribute; lupdate marks new texts with
    // type="unfinished".
    bool finished = false;
    QStringList translations; // one per plural form, or the one text
};

// Reads a .ts file in one forward pass. `error` is written only on failure, so callers pass in an
// empty string and test it afterwards. After a parse error the messages read so far are still
// returned, which makes that test necessary.
QList<Message> readCatalogue(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            // A context's name comes before its messages in the file, so the value is kept for all
            // of them until the next name.
            context = xml.readElementText();
            continue;
        }
        if (xml.name() != QLatin1String("message"))
            continue;
        Message message;
        message.context = context;
        message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        // Visits the direct children of the message. Each branch has to consume its element to the
        // end, or the loop would descend into it and lose its place.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("source")) {
                message.source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                message.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
                if (message.numerus) {
                    // A plural translation holds one numerusform child per form, so two forms give
                    // two list entries; reading it as plain text would fail on the child elements.
                    while (xml.readNextStartElement())
                        message.translations << xml.readElementText();
                } else {
                    message.translations << xml.readElementText();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        messages << message;
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// The catalogue as lupdate makes it from today's sources: a text wrapped but never extracted
// counts as missing, not as absent.
QString refreshedCopy(const QString& catalogue, const QTemporaryDir& folder, bool pluralOnly)
{
    // The copy lives only as long as the caller's `folder`. lupdate merges into an existing file,
    // so the translations already there survive and only new texts come in unfinished.
    const QString copy = folder.filePath(QFileInfo(catalogue).fileName());
    QFile::copy(catalogue, copy);
    QStringList arguments{QStringLiteral(TELVANE_SOURCE_DIR "/src"),
                          QStringLiteral("-I"),
                          QStringLiteral(TELVANE_SOURCE_DIR "/src"),
                          QStringLiteral("-extensions"),
                          QStringLiteral("cpp,h"),
                          QStringLiteral("-locations"),
                          QStringLiteral("none"),
                          QStringLiteral("-no-obsolete"),
                          QStringLiteral("-silent")};
    if (pluralOnly)
        arguments << QStringLiteral("-pluralonly");
    arguments << QStringLiteral("-ts") << copy;
    QByteArray output;
    if (runCommand(QStringLiteral(TELVANE_LUPDATE), arguments, &output) != 0)
        return {};
    return copy;
}

// Collects the distinct markers of a text, so order and repetition don't matter: "%1 of %2" and
// "%2: %1" both give {%1, %2}. "%L1" stays different from "%1".
QSet<QString> placeholders(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%(?:n|L?[1-9][0-9]?)"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found << match.captured();
    return found;
}

QString where(const Message& message)
{
    return message.context + QStringLiteral(": ") + message.source;
}

} // namespace

// The committed catalogues against the sources: every text of the application translated, with
// the same values in it, so that no German screen shows an English line or drops a name.
class CataloguesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTextIsTranslated_data()
    {
        QTest::addColumn<QString>("catalogue");
        const QDir folder(QStringLiteral(TELVANE_SOURCE_DIR "/translations"));
        for (const QString& name : folder.entryList({QStringLiteral("telvane-server_*.ts")})) {
            if (name != QLatin1String("telvane-server_en.ts"))
                QTest::newRow(qPrintable(name)) << folder.filePath(name);
        }
        // Without this check a missing German catalogue would merely leave out a row and go
        // unnoticed.
        QVERIFY(folder.exists(QStringLiteral("telvane-server_de.ts")));
    }

    void everyTextIsTranslated()
    {
        QFETCH(QString, catalogue);
        QTemporaryDir folder;
        const QString copy = refreshedCopy(catalogue, folder, false);
        QVERIFY2(!copy.isEmpty(), "lupdate failed");
        QString error;
        const QList<Message> messages = readCatalogue(copy, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!messages.isEmpty());
        const bool german = catalogue.endsWith(QLatin1String("_de.ts"));
        // Faults are gathered rather than asserted one by one, so a single run lists every text
        // that needs work.
        QStringList faults;
        for (const Message& message : messages) {
            // An empty QString equals a null one, so contains(QString()) finds any blank form. A
            // count with a single form is incomplete as well, even if that form has text.
            const bool empty = message.translations.isEmpty() ||
                               message.translations.contains(QString()) ||
                               (message.numerus && message.translations.size() < 2);
            if (!message.finished || empty) {
                faults << QStringLiteral("not translated: ") + where(message);
                continue;
            }
            for (const QString& translation : message.translations) {
                // Every plural form is compared by itself: for the source "%n video(s)", a
                // singular form that spells out the number and drops %n is reported.
                if (placeholders(translation) != placeholders(message.source))
                    faults << QStringLiteral("other values: ") + where(message) +
                                  QStringLiteral(" → ") + translation;
                // German opens its quotes low: „…“, never the English “…”.
                if (german && translation.contains(QChar(0x201D)))
                    faults << QStringLiteral("English quotes: ") + translation;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // English needs only the plural forms, and each of them.
    void everyEnglishCountHasItsForms()
    {
        QTemporaryDir folder;
        const QString copy = refreshedCopy(
            QStringLiteral(TELVANE_SOURCE_DIR "/translations/telvane-server_en.ts"), folder, true);
        QVERIFY2(!copy.isEmpty(), "lupdate failed");
        QString error;
        const QList<Message> messages = readCatalogue(copy, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!messages.isEmpty());
        for (const Message& message : messages) {
            QVERIFY2(message.numerus, qPrintable(where(message)));
            // English has exactly two plural forms, singular and plural, so one or three entries
            // fail as surely as an unfinished message.
            QVERIFY2(message.finished && message.translations.size() == 2,
                     qPrintable(where(message)));
            // The singular needs the marker too: "%n video" passes, "one video" does not.
            for (const QString& form : message.translations)
                QVERIFY2(form.contains(QLatin1String("%n")), qPrintable(where(message)));
        }
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(CataloguesTest)

#include "tst_Catalogues.moc"
