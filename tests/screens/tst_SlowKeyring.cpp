// A keyring that is slow at login: the real daemon of the test's bus stopped with SIGSTOP while
// the server starts and while the settings are saved, then resumed.
#include "platform/FileSecretStore.h"
#include "screens/HomeContent.h"
#include "screens/SettingsContent.h"
#include "screens/SettingsForm.h"
#include "screens/SettingsModels.h"
#include "screens/SettingsView.h"
#include "settings/Keychain.h"
#include "shell/MainWindowNavigator.h"
#include "support/KeyringDaemon.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace telvane;
using namespace telvane::test;

namespace {

using Kind = ServerManager::Status::Kind;

const QList<std::pair<QString, QString>> kStored = {
    {QStringLiteral("tl_viewerPassword"), QStringLiteral("door")},
    {QStringLiteral("tl_anthropicKey"), QStringLiteral("sk-own")},
    {QStringLiteral("tl_tmdbKey"), QStringLiteral("tmdb-token")},
    {QStringLiteral("tl_ftpPassword"), QStringLiteral("ftp-pass")},
};

QByteArray environmentOf(const QByteArray& pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(pid.trimmed())));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QLineEdit* field(QWidget* root, const QString& name)
{
    for (QLineEdit* line : root->findChildren<QLineEdit*>())
        if (line->accessibleName() == name)
            return line;
    return nullptr;
}

QString homeStatus(const ServerManager& server)
{
    HomeContent::Inputs inputs;
    inputs.status = server.status();
    inputs.keyringWait = server.keyringWait();
    return HomeContent::compute(inputs, {}).statusText;
}

} // namespace

class TestSlowKeyring : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsModels> m_models;
    KeyringDaemon m_keyring;

    void useTimings(int keyringWaitMs)
    {
        m_models->server.reset();
        ServerPlatform platform;
        platform.resourceDir = m_models->resources.path();
        platform.hostName = QStringLiteral("den");
        platform.powerSource = &m_models->power;
        ServerTimings timings;
        timings.healthIntervalMs = 100;
        timings.keyringWaitMs = keyringWaitMs;
        m_models->server = std::make_unique<ServerManager>(*m_models->settings, platform, timings);
    }

private slots:
    void init()
    {
        m_models = std::make_unique<SettingsModels>();
        for (const auto& [account, value] : kStored)
            QVERIFY(m_models->store.save(account, value));
        useTimings(60000);
    }
    void cleanup()
    {
        m_keyring.resume();
        m_models.reset();
    }

    // The server never runs without the viewer password it has: it waits for the keyring and
    // starts, with every secret, as soon as the keyring answers.
    void aStartWaitsForTheViewerPassword()
    {
        ServerManager& server = *m_models->server;
        QVERIFY(m_keyring.stop());
        server.start(true);
        QCOMPARE(server.status().kind(), Kind::starting);
        QCOMPARE(server.keyringWait(), ServerManager::KeyringWait::waiting);
        QCOMPARE(homeStatus(server), QStringLiteral("Waiting for the keyring…"));
        QTest::qWait(1500);
        QVERIFY(m_models->serverPid().isEmpty());

        m_keyring.resume();
        QVERIFY(waitUntil([this] { return m_models->running(); }, 20000));
        const QByteArray environment = environmentOf(m_models->serverPid());
        for (const QByteArray& variable :
             {QByteArray("VIEWER_PASSWORD=door"), QByteArray("ANTHROPIC_API_KEY=sk-own"),
              QByteArray("TMDB_API_KEY=tmdb-token")})
            QVERIFY2(environment.split('\0').contains(variable), variable.constData());
        QCOMPARE(homeStatus(server), QStringLiteral("On the air"));
    }

    // Saving only the port while the secrets are unread leaves every secret in the store, and a
    // secret typed meanwhile is the one that counts.
    void aSaveWritesOnlyTheSecretsItRead()
    {
        QVERIFY(m_keyring.stop());
        SettingsForm form = SettingsForm::load(*m_models->settings);
        QCOMPARE(form.unreadSecrets.size(), 4);
        QVERIFY(form.viewerPassword.isEmpty());
        form.port = m_models->settings->port() + 1;
        form.tmdbKey = QStringLiteral("typed");
        form.unreadSecrets.removeAll(QStringLiteral("tl_tmdbKey"));
        MainWindowNavigator navigator(*m_models->settings, *m_models->server);
        form.save(*m_models->settings, *m_models->server, navigator);

        m_keyring.resume();
        QVERIFY(waitUntil([this] { return m_models->running(); }, 20000));
        QCOMPARE(m_models->settings->viewerPassword(), QStringLiteral("door"));
        QCOMPARE(m_models->settings->tmdbKey(), QStringLiteral("typed"));
        // Going away finishes every save still waiting.
        m_models.reset();
        for (const auto& [account, value] : kStored)
            QCOMPARE(secretToolLookup(account), account == QStringLiteral("tl_tmdbKey")
                                                    ? QByteArray("typed")
                                                    : value.toUtf8());
    }

    // The settings page says which secrets it could not read; what the user types counts, and
    // secrets that arrive later fill the fields still waiting for them.
    void theSettingsPageShowsUnreadSecrets()
    {
        QVERIFY(m_keyring.stop());
        MainWindowNavigator navigator(*m_models->settings, *m_models->server);
        SettingsView view(*m_models->settings, *m_models->server, navigator, nullptr);
        QLineEdit* viewer = field(&view, QStringLiteral("Viewer password (optional)"));
        QLineEdit* tmdb = field(&view, QStringLiteral("TMDB API Read Access Token"));
        QVERIFY(viewer && tmdb);
        QCOMPARE(viewer->placeholderText(), SettingsContent::unreadSecretPlaceholder());
        QCOMPARE(tmdb->placeholderText(), SettingsContent::unreadSecretPlaceholder());
        QTest::keyClicks(viewer, QStringLiteral("typed"));
        QVERIFY(view.form().secretRead(QStringLiteral("tl_viewerPassword")));
        QVERIFY(!view.form().secretRead(QStringLiteral("tl_tmdbKey")));

        QSignalSpy read(m_models->settings.get(), &AppSettings::secretsRead);
        m_keyring.resume();
        QVERIFY(read.wait(15000));
        QCOMPARE(tmdb->text(), QStringLiteral("tmdb-token"));
        QCOMPARE(tmdb->placeholderText(), QString());
        QCOMPARE(viewer->text(), QStringLiteral("typed"));
    }

    // A station whose store is the secrets file, refused because others can read it: the
    // failure comes at once and names the file and why, not a keyring there is nothing to unlock
    // in.
    void aRefusedSecretsFileIsNamedInTheFailure()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("secrets"));
        FileSecretStore file(path);
        QVERIFY(file.save(QStringLiteral("tl_viewerPassword"), QStringLiteral("door")));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        Keychain keychain(&file);
        SettingsPlatform platform;
        platform.keychain = &keychain;
        AppSettings settings(platform);
        // With the default wait of a minute: waiting cannot mend the file, so none is shown.
        ServerManager server(settings, ServerPlatform{});
        server.start(true);
        QCOMPARE(server.keyringWait(), ServerManager::KeyringWait::failed);
        QCOMPARE(server.status().kind(), Kind::failed);
        QCOMPARE(server.status().message(),
                 QStringLiteral("Couldn't read the viewer password from the secrets file, so the "
                                "server isn't started: %1 can be read by other users (mode 0644), "
                                "so it is not used; make it yours alone with \u201cchmod 600 "
                                "%1\u201d.")
                     .arg(path));
    }

    // A keyring that stays away: the wait says so as a failure with a Retry, and the start still
    // goes ahead when the keyring answers later.
    void aWaitThatGivesUpStillStartsLater()
    {
        useTimings(1500);
        ServerManager& server = *m_models->server;
        QVERIFY(m_keyring.stop());
        server.start(true);
        QVERIFY(waitUntil([&] { return server.status().kind() == Kind::failed; }, 6000));
        QCOMPARE(server.status().message(),
                 QStringLiteral("Couldn't read the viewer password from the keyring, so the "
                                "server isn't started."));
        HomeContent::Inputs inputs;
        inputs.status = server.status();
        inputs.keyringWait = server.keyringWait();
        QCOMPARE(HomeContent::compute(inputs, {}).serverControl, HomeContent::ServerControl::retry);
        QVERIFY(m_models->serverPid().isEmpty());

        m_keyring.resume();
        QVERIFY(waitUntil([this] { return m_models->running(); }, 20000));
        QVERIFY(environmentOf(m_models->serverPid()).contains("VIEWER_PASSWORD=door"));
    }
};

QTEST_MAIN(TestSlowKeyring)
#include "tst_SlowKeyring.moc"
