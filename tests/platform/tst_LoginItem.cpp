// The XDG autostart entry, read back the way a desktop session reads it.
#include "platform/AutostartLoginItem.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// The [Desktop Entry] group as key → raw value.
QMap<QString, QString> readEntry(const QString& path)
{
    // Stays empty when the file cannot be opened or does not begin with the group header, so the
    // callers' lookups then give empty values and their comparisons fail.
    QMap<QString, QString> entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.value(0) != "[Desktop Entry]")
        return entry;
    for (const QByteArray& line : lines.mid(1)) {
        // Only the first "=" splits the line, so a value may contain more of them. Lines without a
        // key are passed over, and a repeated key keeps its last value.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            entry.insert(QString::fromUtf8(line.left(equals)),
                         QString::fromUtf8(line.mid(equals + 1)));
    }
    return entry;
}

// Splits an Exec value into its arguments: first the string escapes of the file format, then
// the quoting rules of the Exec key, then "%%".
QStringList execArguments(const QString& value)
{
    // Two passes are needed because the escapes are nested. A single backslash in a path stands as
    // four in the file: this pass makes two of them, and the quoting pass below makes one.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            // Any other escaped character stands for itself, which is how a doubled backslash
            // becomes one. A lone backslash at the very end is kept.
            unescaped += next == 's'   ? QChar(' ')
                         : next == 'n' ? QChar('\n')
                         : next == 't' ? QChar('\t')
                                       : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Kept apart from current so that an empty pair of quotes still gives an argument, while a run
    // of spaces gives none.
    bool inArgument = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == '\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == '"')
                quoted = false;
            else
                current += c;
        } else if (c == '"') {
            quoted = inArgument = true;
        } else if (c == ' ') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    // Done last and within each argument: "100%%" becomes "100%", while a single percent sign is
    // left as it is.
    for (QString& argument : arguments)
        argument.replace("%%", "%");
    return arguments;
}

} // namespace

class TestLoginItem : public QObject
{
    Q_OBJECT

private slots:
    void entryStartsTheExecutableWithAutostart_data()
    {
        // After the plain row, each path holds characters that an Exec value has to quote, escape
        // or double.
        QTest::addColumn<QString>("executable");
        QTest::newRow("plain") << "/usr/bin/telvane-server";
        QTest::newRow("space") << "/home/me/My Apps/bin/telvane-server";
        QTest::newRow("quote and dollar") << "/opt/it's \"$HOME\"/telvane-server";
        QTest::newRow("backslash and percent") << "/opt/a\\b 100%/telvane-server";
    }
    void entryStartsTheExecutableWithAutostart()
    {
        QFETCH(QString, executable);
        // Comes before the item, so that the entry is written under this temporary configuration
        // folder.
        const ScopedHome home;
        AutostartLoginItem item(executable);
        QCOMPARE(item.entryPath(), home.configHome() + "/autostart/telvane-server.desktop");
        QVERIFY(!item.isEnabled());

        // An empty optional means success; a failure carries its reason as text.
        QCOMPARE(item.setEnabled(true), std::nullopt);
        QVERIFY(item.isEnabled());
        const QMap<QString, QString> entry = readEntry(item.entryPath());
        QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
        QCOMPARE(entry.value("Hidden"), QStringLiteral("false"));
        QCOMPARE(entry.value("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
        QVERIFY(!entry.value("Name").isEmpty() && !entry.value("Icon").isEmpty());
        QCOMPARE(execArguments(entry.value("Exec")), (QStringList{executable, "--autostart"}));

        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        // Checked only where the tool is installed. The output has to be empty too, since the
        // validator can print warnings and still exit with 0.
        if (!validator.isEmpty()) {
            QByteArray output;
            QCOMPARE(runCommand(validator, {item.entryPath()}, &output), 0);
            QVERIFY2(output.trimmed().isEmpty(), output.constData());
        }

        QCOMPARE(item.setEnabled(false), std::nullopt);
        QVERIFY(!QFile::exists(item.entryPath()));
        QVERIFY(!item.isEnabled());
        // Turning it off when there is no entry is a success, not an error.
        QCOMPARE(item.setEnabled(false), std::nullopt);
    }

    void hiddenEntryIsDisabled()
    {
        const ScopedHome home;
        AutostartLoginItem item("/usr/bin/telvane-server");
        QVERIFY(item.setEnabled(true) == std::nullopt);
        QFile file(item.entryPath());
        QVERIFY(file.open(QIODevice::Append));
        // The entry already says Hidden=false, so the key now stands twice and isEnabled() has to
        // go by the later line.
        file.write("Hidden=true\n");
        file.close();
        QVERIFY(!item.isEnabled());
        // Turning it on again writes a fresh, visible entry.
        QVERIFY(item.setEnabled(true) == std::nullopt);
        QVERIFY(item.isEnabled());
    }

    void failureHasAReason()
    {
        const ScopedHome home;
        // The autostart folder cannot be made where a file stands.
        QFile blocker(home.configHome() + "/autostart");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AutostartLoginItem item("/usr/bin/telvane-server");
        const std::optional<QString> failure = item.setEnabled(true);
        // Tests the optional before its text: it must hold a reason, and the reason must not be
        // blank.
        QVERIFY(failure && !failure->isEmpty());
        QVERIFY(!item.isEnabled());
    }

    void defaultsToTheRunningProgram()
    {
        const ScopedHome home;
        AutostartLoginItem item;
        QVERIFY(item.setEnabled(true) == std::nullopt);
        // value(0) gives an empty string when there are no arguments, so a missing Exec fails the
        // comparison instead of reading past the list.
        QCOMPARE(execArguments(readEntry(item.entryPath()).value("Exec")).value(0),
                 QCoreApplication::applicationFilePath());
    }
};

// Runs without a display, yet still creates the QCoreApplication that applicationFilePath() needs.
QTEST_GUILESS_MAIN(TestLoginItem)
#include "tst_LoginItem.moc"
