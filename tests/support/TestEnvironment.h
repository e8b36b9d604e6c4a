#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace telvane::test {

// Points HOME and the XDG folders at a fresh temporary home for the lifetime of the object and
// puts the old values back afterwards. run-isolated already gives each test program its own
// home; this one is for tests that need a fresh home per case.
class ScopedHome
{
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString configHome() const;
    QString dataHome() const;
    QString stateHome() const;

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// Sets (or with a null value unsets) one environment variable until the object goes away.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_wasSet;
};

// The reason mounts cannot be made in this run, or an empty text when they can.
QString mountsUnavailableReason();

// Runs a command to its end (at most 30 s) and returns its exit code; -1 when it did not run.
int runCommand(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

// Runs one line of /bin/sh to its end, so that a burst of commands (mounts, say) reaches the
// kernel at once; whether it succeeded. A failure is reported with the line and its output.
bool runShell(const QString& line);

// Turns the event loop until `done` holds or the timeout passes; returns whether it holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Installs the build's catalogues for `locale` on the running application, as the executable
// does for the desktop's: English texts with a count ("1 video", "2 videos") need the English
// plural forms. Gives the language installed.
QString installCatalogues(const QLocale& locale = QLocale(QLocale::English));

} // namespace telvane::test
