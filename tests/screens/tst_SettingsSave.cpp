// What "Save & Restart Server" and the web library's removal leave in the preference file, the
// keyring and the running server.
#include "screens/SettingsForm.h"
#include "screens/SettingsModels.h"
#include "shell/MainWindowNavigator.h"
#include "windows/AppRouter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

FtpSettings library()
{
    FtpSettings ftp;
    ftp.host = QStringLiteral("ftp.example.org");
    ftp.port = 2121;
    ftp.user = QStringLiteral("me");
    ftp.password = QStringLiteral("old ftp password");
    ftp.indexPath = QStringLiteral("/public_html/media/media-index.json");
    ftp.publicURL = QStringLiteral("https://videos.example.com/media/");
    ftp.secure = true;
    return ftp;
}

// The JSON stored under "tl_ftp", read from the preference file itself.
QJsonObject storedFtp(const SettingsHome& home)
{
    QSettings file(home.preferenceFile(), QSettings::IniFormat);
    return QJsonDocument::fromJson(file.value(QStringLiteral("tl_ftp")).toByteArray()).object();
}

bool answersHealthCheck(int port)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/auth/verify").arg(port))));
    waitUntil([reply] { return reply->isFinished(); });
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status == 200;
}

} // namespace

class TestSettingsSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsModels> m_models;

    void startServer()
    {
        m_models->server->start(true);
        QVERIFY2(waitUntil([this] { return m_models->running(); }, 20000),
                 qPrintable(m_models->server->status().message()));
    }

private slots:
    void init() { m_models = std::make_unique<SettingsModels>(); }
    void cleanup() { m_models.reset(); }

    void saveStoresExactlyTheCleanedValues()
    {
        AppSettings& settings = *m_models->settings;
        settings.setViewerPassword(QStringLiteral("old viewer password"));
        settings.setTmdbKey(QStringLiteral("old tmdb token"));
        settings.setFtp(library());
        AppRouter::shared().setPage(AppRouter::Page::settings());

        SettingsForm form = SettingsForm::load(settings);
        QCOMPARE(form.ftp, library());
        form.port = 80;
        form.viewerPassword = QStringLiteral(" \t \n");
        form.anthropicKey = QStringLiteral("  sk-ant-own key\n");
        form.tmdbKey = QStringLiteral("\teyJ.token ");
        form.originalsMode = QStringLiteral("trash");
        form.ftp.host = QStringLiteral(" ftp2.example.org ");
        form.ftp.port = 0;
        form.ftp.password = QStringLiteral(" new ftp password\n");
        MainWindowNavigator navigator(settings, *m_models->server);
        form.save(settings, *m_models->server, navigator);

        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
        const QByteArray file = m_models->home.preferenceBytes();
        QVERIFY2(file.contains("tl_port=1024\n"), file.constData());
        QVERIFY2(file.contains("tl_keepOriginals=false\n"), file.constData());
        const QJsonObject ftp = storedFtp(m_models->home);
        QCOMPARE(ftp.value("host").toString(), QStringLiteral("ftp2.example.org"));
        QCOMPARE(ftp.value("port").toInt(), 21);
        QCOMPARE(ftp.value("user").toString(), QStringLiteral("me"));
        QCOMPARE(ftp.value("password").toString(), QString());
        QCOMPARE(ftp.value("secure").toBool(), true);
        for (const char* secret : {"ftp password", "sk-ant", "eyJ", "viewer password"})
            QVERIFY2(!file.contains(secret), secret);

        // The blank viewer password leaves no item behind at all.
        QVERIFY(waitUntil([] { return secretToolLookup("tl_viewerPassword").isEmpty(); }));
        QVERIFY(waitUntil([] { return secretToolLookup("tl_anthropicKey") == "sk-ant-own key"; }));
        // Secrets are saved off the main thread, one after the other.
        QVERIFY(waitUntil([] { return secretToolLookup("tl_tmdbKey") == "eyJ.token"; }));
        QVERIFY(waitUntil([] { return secretToolLookup("tl_ftpPassword") == "new ftp password"; }));

        // A model loaded from the stores again gives the form back as it was saved.
        SettingsPlatform platform;
        platform.keychain = &m_models->keychain;
        platform.loginItem = &m_models->loginItem;
        const AppSettings reloaded(platform);
        QVERIFY(SettingsForm::load(reloaded) == form.cleaned());
        QCOMPARE(reloaded.originalsMode(), QStringLiteral("trash"));
    }

    void saveRestartsOrStartsTheServer_data()
    {
        QTest::addColumn<bool>("runningBefore");
        QTest::addColumn<bool>("newPort");
        QTest::newRow("running, port changed") << true << true;
        QTest::newRow("running, nothing changed") << true << false;
        QTest::newRow("stopped, nothing changed") << false << false;
    }
    void saveRestartsOrStartsTheServer()
    {
        QFETCH(bool, runningBefore);
        QFETCH(bool, newPort);
        AppSettings& settings = *m_models->settings;
        const int oldPort = settings.port();
        if (runningBefore)
            startServer();
        const QByteArray oldPid = m_models->serverPid();

        SettingsForm form = SettingsForm::load(settings);
        if (newPort)
            form.port = freePort();
        MainWindowNavigator navigator(settings, *m_models->server);
        form.save(settings, *m_models->server, navigator);

        QVERIFY2(waitUntil([&] { return m_models->running() && m_models->serverPid() != oldPid; },
                           20000),
                 qPrintable(m_models->server->status().message()));
        QCOMPARE(settings.port(), form.port);
        QVERIFY(answersHealthCheck(form.port));
        if (newPort)
            QVERIFY(!answersHealthCheck(oldPort));
    }

    void removingTheWebLibraryClearsItAndRestarts()
    {
        AppSettings& settings = *m_models->settings;
        settings.setFtp(library());
        QVERIFY(waitUntil([] { return secretToolLookup("tl_ftpPassword") == "old ftp password"; }));
        startServer();
        const QByteArray oldPid = m_models->serverPid();

        SettingsForm form = SettingsForm::load(settings);
        form.removeWebLibrary(settings, *m_models->server);

        QCOMPARE(form.ftp, FtpSettings());
        QCOMPARE(settings.ftp(), FtpSettings());
        QCOMPARE(storedFtp(m_models->home).value("host").toString(QStringLiteral("absent")),
                 QString());
        QCOMPARE(storedFtp(m_models->home).value("port").toInt(), 21);
        QVERIFY(waitUntil([] { return secretToolLookup("tl_ftpPassword").isEmpty(); }));
        QVERIFY2(waitUntil([&] { return m_models->running() && m_models->serverPid() != oldPid; },
                           20000),
                 qPrintable(m_models->server->status().message()));
    }
};

QTEST_GUILESS_MAIN(TestSettingsSave)
#include "tst_SettingsSave.moc"
