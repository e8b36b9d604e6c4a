#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace telvane::test {

// The application installed into a prefix of its own, with the page fixture as its media server.
class InstalledApp
{
public:
    InstalledApp()
    {
        QDir root(m_prefix.path());
        root.mkpath(QStringLiteral("bin"));
        root.mkpath(QStringLiteral("share/telvane-server/server"));
        QFile::copy(QStringLiteral(TELVANE_BUILD_BINDIR "/telvane-server"), executable());
        // The application's library that the executable loads and the web views' library, at
        // the place the executable looks for them; the programs it becomes: the service's and
        // the command line's, with the one it asks the keyring through, and the windows'.
        const QString modules = QStringLiteral("/" TELVANE_INSTALL_MODULEDIR);
        root.mkpath(m_prefix.path() + modules);
        for (const char* name : {"libtelvane-app.so", "libtelvane-webviews.so", "telvane-station",
                                 "telvane-keyring", "telvane-windows"})
            QFile::copy(QStringLiteral(TELVANE_BUILD_MODULEDIR "/") + QLatin1String(name),
                        m_prefix.path() + modules + QLatin1Char('/') + QLatin1String(name));
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("node")),
                    root.filePath(QStringLiteral("share/telvane-server/node")));
        QFile::link(QStringLiteral(TELVANE_SOURCE_DIR "/tests/windows/fixtures/server/server.js"),
                    root.filePath(QStringLiteral("share/telvane-server/server/server.js")));
        // The catalogues of the application's texts, where it finds them in its resource folder.
        const QDir catalogues(QStringLiteral(TELVANE_BUILD_RESOURCEDIR "/translations"));
        root.mkpath(QStringLiteral("share/telvane-server/translations"));
        for (const QString& name : catalogues.entryList({QStringLiteral("*.qm")}))
            QFile::copy(catalogues.filePath(name),
                        root.filePath(QStringLiteral("share/telvane-server/translations/") + name));
    }

    QString executable() const { return m_prefix.path() + QStringLiteral("/bin/telvane-server"); }
    QString prefix() const { return m_prefix.path(); }

    // Starts an instance; the caller owns the process.
    std::unique_ptr<QProcess> launch(const QStringList& arguments = {}) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(executable(), arguments);
        process->waitForStarted();
        return process;
    }

    // Runs a later launch to its end; its exit status, or -1 when it did not end within 10 s.
    int launchAndWait(const QStringList& arguments = {}) const
    {
        auto process = launch(arguments);
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished();
            return -1;
        }
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

private:
    QTemporaryDir m_prefix;
};

// The ids of the mapped top-level windows named `title` on the test's X server.
inline QStringList mappedWindowIds(const QString& title)
{
    QByteArray tree;
    runCommand(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
               &tree);
    QStringList ids;
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(.*)\": "));
    for (const QString& text : QString::fromUtf8(tree).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch() || match.captured(2) != title)
            continue;
        QByteArray info;
        runCommand(QStringLiteral("xwininfo"), {QStringLiteral("-id"), match.captured(1)}, &info);
        if (info.contains("IsViewable"))
            ids << match.captured(1);
    }
    return ids;
}

inline int mappedWindows(const QString& title)
{
    return int(mappedWindowIds(title).size());
}

// Whether the window with `id` has an icon for the taskbar and the window switcher.
inline bool hasWindowIcon(const QString& id)
{
    QByteArray output;
    runCommand(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ICON")},
               &output);
    return output.contains("_NET_WM_ICON(CARDINAL)") && output.contains("Icon (");
}

// Whether the window with `id` carries the taskbar and pager skip states, read back from the X
// server as the taskbar reads them.
inline bool skipsTaskbar(const QString& id)
{
    QByteArray output;
    runCommand(QStringLiteral("xprop"),
               {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")}, &output);
    return output.contains("_NET_WM_STATE_SKIP_TASKBAR") &&
           output.contains("_NET_WM_STATE_SKIP_PAGER");
}

// An XEmbed tray on the test's X server.
class Tray
{
public:
    Tray()
    {
        m_process.start(QStringLiteral("trayer"),
                        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"),
                         QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("160"),
                         QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                         QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--tint"),
                         QStringLiteral("0x303030"), QStringLiteral("--transparent"),
                         QStringLiteral("true"), QStringLiteral("--alpha"), QStringLiteral("0")});
        m_ready = m_process.waitForStarted() &&
                  waitUntil([] { return mappedWindows(QStringLiteral("panel")) > 0; }, 5000);
        // The panel maps before it owns the tray selection.
        QTest::qWait(300);
    }
    ~Tray()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

// Settings the way the application reads them at its next start.
inline void storePreference(const QString& key, const QVariant& value)
{
    QSettings store(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
    if (value.isNull())
        store.remove(key);
    else
        store.setValue(key, value);
    store.sync();
}

inline void storeSecret(const QString& account, const QByteArray& value)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label"), account,
                QStringLiteral("service"), QStringLiteral("com.telvane.server"),
                QStringLiteral("account"), account});
    tool.waitForStarted();
    tool.write(value);
    tool.closeWriteChannel();
    tool.waitForFinished(10000);
}

} // namespace telvane::test
