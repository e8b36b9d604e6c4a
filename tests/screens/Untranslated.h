/*
 * Finds English texts left on a German screen by matching what the widgets show against the
 * translation sources. Catalogue::read turns the two files into entries with patterns for their
 * English and their German; the German file has to come first, since the English one just adds
 * patterns to entries already there. shownTexts collects pairs of a text and what holds it, from a
 * widget tree or from a menu. untranslatedTexts asks the catalogue about each pair and words a
 * problem from the reason it gets back. Mnemonics are stripped the same way on both sides, or the
 * patterns would miss button texts.
 */
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QXmlStreamReader>

namespace telvane::test {

// The application's catalogues, read from their sources in translations/: every English text
// that goes through a translation, with its German. A text on a German screen that reads as one
// of these English texts, and not as its German, was left untranslated.
class Catalogue
{
public:
    // The German catalogue, and the English one for the plural forms English shows.
    static Catalogue read(const QString& german, const QString& english)
    {
        Catalogue catalogue;
        // The order matters: addEnglish looks for entries that addGerman has made. If the German
        // file fails, && skips the English one and the catalogue stays incomplete.
        catalogue.m_complete =
            catalogue.readFile(german, true) && catalogue.readFile(english, false);
        return catalogue;
    }

    // A well-formed file without messages parses without an error, so the entries are checked too:
    // an empty catalogue has nothing to compare a text with.
    bool isComplete() const { return m_complete && !m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    // Messages of the German catalogue with no finished translation.
    QStringList unfinished() const { return m_unfinished; }

    // Why `text` is English left untranslated, or nothing when it is not.
    std::optional<QString> untranslated(const QString& text) const
    {
        for (const Entry& entry : m_entries) {
            // Where German uses the very same words, a match says nothing about the language.
            if (entry.sameInGerman)
                continue;
            // Takes the test as a parameter, so that the German is held to the same measure as the
            // English: the whole text in the first case below, a part of it in the second.
            const auto german = [&](auto matches) {
                for (const QRegularExpression& form : entry.german)
                    if (matches(form))
                        return true;
                return false;
            };
            for (const QRegularExpression& english : entry.english) {
                // A German form that covers the whole text clears it. With “Test %1” and its
                // German “Test %1 läuft”, the text “Test 3 läuft” matches both, as the English
                // placeholder takes “3 läuft”.
                if (matchesWhole(english, text) && !german([&](const QRegularExpression& form) {
                        return matchesWhole(form, text);
                    }))
                    return QStringLiteral("reads as the English “%1”").arg(entry.source);
                // A sentence of several words also within a longer text: texts are put together
                // from translated parts.
                if (entry.words >= 3 && english.match(text).hasMatch() &&
                    !german([&](const QRegularExpression& form) {
                        // Matching the whole text would be too strict here: the German part is one
                        // piece of a longer text, just as the English would be.
                        return form.match(text).hasMatch();
                    }))
                    return QStringLiteral("holds the English “%1”").arg(entry.source);
            }
        }
        // A text of no catalogue, which a translation never reached: English sentences are
        // told by their little words, which German does not use.
        if (!isGerman(text) && englishWords(text) >= 2)
            return QStringLiteral("is English that no catalogue holds");
        // One little word is not enough to report: “Back to top” has just “to” and passes, “Back
        // to the top” has two.
        return std::nullopt;
    }

private:
    // Looks through the entries that are the same in German as well, which untranslated() skips,
    // so such a text is cleared before its little words are counted.
    bool isGerman(const QString& text) const
    {
        for (const Entry& entry : m_entries)
            for (const QRegularExpression& form : entry.german)
                if (matchesWhole(form, text))
                    return true;
        return false;
    }

    // Counts different words, not occurrences: “The host and the port” gives “the” and “and”, so
    // 2.
    static int englishWords(const QString& text)
    {
        static const QRegularExpression words(
            QStringLiteral("\\b(the|is|are|to|of|your|this|and|or|you|with|for|on|it|not|be|"
                           "can|can't|isn't|doesn't|don't|from|at|when|will|a)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        QSet<QString> found;
        for (const QRegularExpressionMatch& match : words.globalMatch(text))
            found.insert(match.captured(1).toLower());
        return int(found.size());
    }

    struct Entry
    {
        QString source;
        // The source, its button form if that differs, and whatever forms addEnglish adds for the
        // same source.
        QList<QRegularExpression> english;
        // Empty when the message has no translation; nothing then clears a text that matches its
        // English.
        QList<QRegularExpression> german;
        bool sameInGerman = false;
        // Below three, the source is matched against whole texts alone, since a short one could
        // turn up in a longer text by chance.
        int words = 0;
    };

    // The match has to span the text from end to end: “Port” does not cover “Port 21”, but “Port
    // %1” does, its placeholder taking “21”.
    static bool matchesWhole(const QRegularExpression& pattern, const QString& text)
    {
        const QRegularExpressionMatch match = pattern.match(text);
        return match.hasMatch() && match.capturedStart() == 0 &&
               match.capturedLength() == text.size();
    }

    // A button's text as shown: "&&" is an ampersand, a single "&" marks the mnemonic.
    static QString shownAsButton(QString text)
    {
        // The pairs are set aside before the single marks go: “Save && &Quit” becomes “Save &
        // Quit”. Removing the marks first would lose the pair too.
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        return text.remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }

    // The text as a pattern in which each placeholder stands for anything, bounded by words.
    static QRegularExpression pattern(const QString& untrimmed)
    {
        static const QRegularExpression placeholder(QStringLiteral("%(?:n|L?\\d+)"));
        const QString text = untrimmed.trimmed();
        QString expression;
        qsizetype from = 0;
        // The text between placeholders is escaped, so its punctuation is taken literally. “Port
        // %1 (%2)” gives “Port ”, anything, “ (”, anything, and the “)” left over after the loop.
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
            expression += QRegularExpression::escape(text.mid(from, match.capturedStart() - from)) +
                          QStringLiteral(".*");
            from = match.capturedEnd();
        }
        expression += QRegularExpression::escape(text.mid(from));
        // A boundary is asked for only beside a letter or digit. It keeps “Use the port” from
        // being found in “Use the portal”; after a closing “…” it would demand a letter next and
        // fail on the text itself.
        const bool wordStart = !text.isEmpty() && text.front().isLetterOrNumber();
        const bool wordEnd = !text.isEmpty() && text.back().isLetterOrNumber();
        // Without Unicode properties “Ü” is no word character, and the boundary in front of
        // “Übernehmen” would not match at the start of a text.
        return QRegularExpression((wordStart ? QStringLiteral("\\b") : QString()) + expression +
                                      (wordEnd ? QStringLiteral("\\b") : QString()),
                                  QRegularExpression::UseUnicodePropertiesOption);
    }

    static QList<QRegularExpression> patterns(const QStringList& texts)
    {
        QList<QRegularExpression> made;
        for (const QString& text : texts) {
            made << pattern(text);
            // Shown button texts have lost their mnemonics, so “&Save” needs a second pattern,
            // “Save”. The first one stays for places that show the text as written.
            if (shownAsButton(text) != text)
                made << pattern(shownAsButton(text));
        }
        return made;
    }

    // Counts runs of two or more letters outside placeholders: “Connect to a server” has 3, as “a”
    // is too short.
    static int wordCount(const QString& text)
    {
        static const QRegularExpression placeholders(QStringLiteral("%(?:n|L?\\d+)"));
        static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
        int count = 0;
        for (auto it = word.globalMatch(QString(text).remove(placeholders)); it.hasNext();
             it.next())
            ++count;
        return count;
    }

    // Gathers a message's parts as its elements go by and hands them on at its end tag. The
    // context is kept until the next name element, as it holds for the messages after it.
    bool readFile(const QString& path, bool german)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QXmlStreamReader xml(&file);
        QString context;
        QString source;
        QStringList forms;
        bool finished = false;
        bool plural = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("name"))
                    context = xml.readElementText();
                else if (xml.name() == QLatin1String("message")) {
                    source.clear();
                    forms.clear();
                    plural =
                        xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                } else if (xml.name() == QLatin1String("source"))
                    source = xml.readElementText();
                else if (xml.name() == QLatin1String("translation")) {
                    const QString type = xml.attributes().value(QLatin1String("type")).toString();
                    if (type == QLatin1String("vanished") || type == QLatin1String("obsolete")) {
                        // An empty source makes the end tag below pass over the message, so
                        // retired texts are neither matched nor listed as unfinished.
                        source.clear();
                        continue;
                    }
                    finished = type.isEmpty();
                    // A plural message's forms are its child elements, read one by one below.
                    if (!plural)
                        forms << xml.readElementText();
                } else if (xml.name() == QLatin1String("numerusform")) {
                    forms << xml.readElementText();
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("message") &&
                       !source.isEmpty()) {
                german ? addGerman(context, source, forms, finished) : addEnglish(source, forms);
            }
        }
        // The loop also ends at malformed or cut-off XML. Entries read up to there remain, but the
        // false returned here keeps the catalogue from being complete.
        return !xml.hasError();
    }

    void addGerman(const QString& context, const QString& source, QStringList forms, bool finished)
    {
        // An empty form would make a pattern that is found in every text, and so clear any longer
        // text as German.
        forms.removeAll(QString());
        // An unfinished message is listed and still becomes an entry: its draft forms, if it has
        // some, count as German.
        if (!finished || forms.isEmpty())
            m_unfinished << context + QStringLiteral(": ") + source;
        Entry entry;
        entry.source = source;
        entry.english = patterns({source});
        entry.german = patterns(forms);
        // One plural form that differs is enough to make the message worth checking.
        entry.sameInGerman = finished && !forms.isEmpty() &&
                             std::all_of(forms.begin(), forms.end(),
                                         [&](const QString& form) { return form == source; });
        entry.words = wordCount(source);
        // Placeholders and punctuation alone are no language.
        if (wordCount(source) == 0 &&
            !source.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
            return;
        m_entries << entry;
    }

    // Adds the forms to every entry with this source, whatever its context; a source the German
    // catalogue lacks is ignored. “%n file(s)” thereby gets “%n file” and “%n files”, which a
    // screen shows and the source's own pattern would not match.
    void addEnglish(const QString& source, const QStringList& forms)
    {
        for (Entry& entry : m_entries)
            if (entry.source == source)
                entry.english << patterns(forms);
    }

    QList<Entry> m_entries;
    QStringList m_unfinished;
    bool m_complete = false;
};

namespace untranslated {

inline QString plain(const QLabel* label)
{
    // With AutoText the label's format depends on its text, so the same guess Qt offers is used to
    // decide whether there are tags to strip.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

// Has to give the same result as the private method of that name in Catalogue, whose patterns are
// matched against these texts.
inline QString shownAsButton(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    return text.remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

} // namespace untranslated

// Every text a person sees on `root` or hears of it from a screen reader, each with what holds
// it: labels, buttons and check boxes, line edits' placeholders, a choice's items, window
// titles, accessible names and descriptions, tool tips, and the menus' items.
inline QList<std::pair<QString, QString>> shownTexts(QWidget* root)
{
    QList<std::pair<QString, QString>> texts;
    const auto add = [&](const QString& text, const QString& where) {
        if (!text.trimmed().isEmpty())
            texts.append({text, where});
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        // The root is taken even if it is not shown itself; children are judged as if it were.
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        const QString kind = QString::fromLatin1(widget->metaObject()->className());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(untranslated::plain(label), kind);
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(untranslated::shownAsButton(button->text()), kind);
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            add(edit->placeholderText(), kind + QStringLiteral(" placeholder"));
        if (const auto* choice = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < choice->count(); ++i)
                add(choice->itemText(i), kind + QStringLiteral(" item"));
        // Other widgets may have a title too, but nothing displays it.
        if (widget->isWindow())
            add(widget->windowTitle(), QStringLiteral("window title"));
        add(widget->accessibleName(), kind + QStringLiteral(" accessible name"));
        add(widget->accessibleDescription(), kind + QStringLiteral(" accessible description"));
        add(widget->toolTip(), kind + QStringLiteral(" tool tip"));
    }
    return texts;
}

// Goes down into submenus, whose items follow the item that opens them. A hidden item is skipped
// together with its submenu.
inline QList<std::pair<QString, QString>> shownTexts(const QMenu* menu)
{
    QList<std::pair<QString, QString>> texts;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        texts.append({untranslated::shownAsButton(action->text()), QStringLiteral("menu item")});
        if (!action->toolTip().isEmpty() && action->toolTip() != action->text())
            texts.append({action->toolTip(), QStringLiteral("menu item tool tip")});
        if (action->menu())
            texts << shownTexts(action->menu());
    }
    return texts;
}

// "{name}: {where} “{text}” {why}" for each shown text that is English left untranslated.
inline QStringList untranslatedTexts(const QList<std::pair<QString, QString>>& texts,
                                     const Catalogue& catalogue, const QString& name)
{
    QStringList problems;
    for (const auto& [text, where] : texts)
        if (const std::optional<QString> why = catalogue.untranslated(text))
            problems << QStringLiteral("%1: %2 “%3” %4").arg(name, where, text, *why);
    // Widgets of one class with the same text give the same line, which is worth reading once.
    problems.removeDuplicates();
    return problems;
}

} // namespace telvane::test
