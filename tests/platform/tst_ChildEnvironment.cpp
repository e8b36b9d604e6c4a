// The environment of the application's own helpers, read from /proc of the real child processes:
// whatever secrets the application was started with never reach them.
#include "ai/BuiltInClaude.h"
#include "platform/ChildProcess.h"
#include "platform/DesktopWorkspace.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <qcorotask.h>

using namespace telvane;
using namespace telvane::test;

namespace {

const QList<QPair<QByteArray, QByteArray>> kSecrets = {
    {"VIEWER_PASSWORD", "viewer-pw-1"}, {"NEXTAUTH_SECRET", "auth-secret-2"},
    {"ANTHROPIC_API_KEY", "sk-ant-3"},  {"ANTHROPIC_AUTH_TOKEN", "auth-token-4"},
    {"TMDB_API_KEY", "tmdb-5"},         {"FTP_PASS", "ftp-pw-6"}};

// Variables the application itself was started with, as a desktop session would give them.
class StartedWith
{
public:
    explicit StartedWith(const QList<QPair<QByteArray, QByteArray>>& variables)
    {
        for (const auto& [name, value] : variables) {
            m_saved.append({name, qgetenv(name.constData()), qEnvironmentVariableIsSet(name)});
            qputenv(name.constData(), value);
        }
    }
    ~StartedWith()
    {
        for (const Saved& saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name.constData(), saved.value);
            else
                qunsetenv(saved.name.constData());
        }
    }

private:
    struct Saved
    {
        QByteArray name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

// A stand-in program that copies its own /proc/PID/environ beside itself, then does `body`. The
// copy goes beside the script: no variable of the caller's can be relied on to name a place.
QString recorder(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\ncat /proc/$$/environ > \"$(dirname \"$0\")/" + name.toUtf8() +
               ".env.tmp\"\nmv \"$(dirname \"$0\")/" + name.toUtf8() +
               ".env.tmp\" \"$(dirname \"$0\")/" + name.toUtf8() + ".env\"\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QHash<QByteArray, QByteArray> recorded(const QTemporaryDir& dir, const QString& name)
{
    QHash<QByteArray, QByteArray> env;
    QFile file(dir.filePath(name + QStringLiteral(".env")));
    if (!file.open(QIODevice::ReadOnly))
        return env;
    for (const QByteArray& entry : file.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return env;
}

void verifyNoSecret(const QHash<QByteArray, QByteArray>& env)
{
    QVERIFY(!env.isEmpty());
    for (const auto& [name, value] : kSecrets) {
        QVERIFY2(!env.contains(name), name.constData());
        for (auto it = env.cbegin(); it != env.cend(); ++it)
            QVERIFY2(!it.value().contains(value), it.key().constData());
    }
}

} // namespace

class TestChildEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void gioMountGetsTheSessionAndNoSecret()
    {
        QTemporaryDir bin;
        QVERIFY(!recorder(bin, QStringLiteral("gio"), "exit 0").isEmpty());
        const QByteArray path = bin.path().toUtf8() + ':' + qgetenv("PATH");
        StartedWith started(kSecrets + QList<QPair<QByteArray, QByteArray>>{
                                           {"PATH", path}, {"DISPLAY", ":42"}, {"LC_TIME", "C"}});
        DesktopWorkspace workspace(bin.filePath(QStringLiteral("no-fstab")));
        workspace.openRemountUrl(QUrl(QStringLiteral("smb://nas/Films")));
        QVERIFY(waitUntil([&] { return QFile::exists(bin.filePath(QStringLiteral("gio.env"))); }));

        const auto env = recorded(bin, QStringLiteral("gio"));
        verifyNoSecret(env);
        QCOMPARE(env.value("PATH"), path);
        QCOMPARE(env.value("HOME"), qgetenv("HOME"));
        QCOMPARE(env.value("LC_TIME"), QByteArray("C"));
        QCOMPARE(env.value("DISPLAY"), QByteArray(":42"));
        // gio reaches the share's mount daemon over the session bus.
        QCOMPARE(env.value("DBUS_SESSION_BUS_ADDRESS"), qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        QCOMPARE(env.value("XDG_RUNTIME_DIR"), qgetenv("XDG_RUNTIME_DIR"));
    }

    void theAIClientGetsTheNetworkSettingsAndNoSecret()
    {
        SettingsHome home;
        AppSettings settings(SettingsPlatform{});
        settings.defaults().setValue(QStringLiteral("tl_aiServiceURL"),
                                     QStringLiteral("http://127.0.0.1:9"));
        QTemporaryDir bin;
        const QString client = recorder(bin, QStringLiteral("client"), "echo token-7");
        StartedWith started(
            kSecrets + QList<QPair<QByteArray, QByteArray>>{{"https_proxy", "http://127.0.0.1:9"},
                                                            {"DISPLAY", ":42"},
                                                            {"SOME_TOOL_SETTING", "x"}});
        QCoro::waitFor(AIService::prepareBuiltInClaude(settings, client));
        QCOMPARE(settings.aiToken(), QStringLiteral("token-7"));

        const auto env = recorded(bin, QStringLiteral("client"));
        verifyNoSecret(env);
        QCOMPARE(env.value("PATH"), qgetenv("PATH"));
        QCOMPARE(env.value("https_proxy"), QByteArray("http://127.0.0.1:9"));
        QVERIFY(!env.contains("DISPLAY"));
        QVERIFY(!env.contains("SOME_TOOL_SETTING"));
    }
};

QTEST_GUILESS_MAIN(TestChildEnvironment)
#include "tst_ChildEnvironment.moc"
