/*
 * Wires real AppSettings and a real ServerManager to temporary folders and fakes, so that home
 * screen tests can run a supervised server process. A test usually picks a library with setFolder
 * or setWebLibrary, calls installServer, and then startAndWait. answer() and requests() work
 * through files in the settings' data folder, one written and the other read by the test.
 */
#pragma once

#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"
#include "supervision/ServerManager.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

namespace telvane::test {

// The settings model and a supervisor on the test's own home, whose media server is the home
// fixture (tests/screens/fixtures/home-server.js). The folder's status comes from fake volumes.
struct HomeTestModels
{
    HomeTestModels()
    {
        QDir root(resources.path());
        root.mkpath(QStringLiteral("server"));
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("node")),
                    root.filePath(QStringLiteral("node")));
        QDir(folder.path()).mkpath(QStringLiteral("Movies"));
        moviesPath = folder.path() + QStringLiteral("/Movies");
        // The folder exists and counts as online from here on, but it becomes the media root only
        // when a test calls setFolder.
        volumes.online.insert(moviesPath);

        SettingsPlatform platform;
        platform.volumes = &volumes;
        platform.workspace = &workspace;
        settings = std::make_unique<AppSettings>(platform);
        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe is closed again before any server
        // starts, since the server has to bind the same port.
        probe.listen(QHostAddress::LocalHost, 0);
        settings->setPort(probe.serverPort());
        probe.close();
        settings->setAnthropicKey(QStringLiteral("sk-test"));

        ServerPlatform serverPlatform;
        serverPlatform.resourceDir = resources.path();
        serverPlatform.hostName = QStringLiteral("station.local");
        ServerTimings timings;
        timings.healthIntervalMs = 100;
        server = std::make_unique<ServerManager>(*settings, serverPlatform, timings);
    }
    // The process is stopped first, while its script, its folders and the settings still exist.
    ~HomeTestModels() { server->stopAndWait(); }

    // Without the script, a start fails at once with the message of a missing server.
    void installServer()
    {
        QFile::link(QStringLiteral(TELVANE_SOURCE_DIR "/tests/screens/fixtures/home-server.js"),
                    QDir(resources.path()).filePath(QStringLiteral("server/server.js")));
    }
    void setFolder() { settings->setMediaRoot(moviesPath); }
    void setWebLibrary(
        const QString& publicURL = QStringLiteral("https://videos.example.org/k/s3cr3t/tv/"))
    {
        FtpSettings ftp;
        ftp.host = QStringLiteral("ftp.example.org");
        ftp.user = QStringLiteral("me");
        ftp.password = QStringLiteral("secret");
        ftp.indexPath = QStringLiteral("/tv/media-index.json");
        ftp.publicURL = publicURL;
        settings->setFtp(ftp);
    }
    // The file is truncated, so each call replaces the earlier answers as a whole and does not add
    // to them.
    void answer(const QJsonObject& answers)
    {
        QDir().mkpath(settings->dataDir());
        QFile file(settings->dataDir() + QStringLiteral("/home-answers.json"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QJsonDocument(answers).toJson());
    }
    // One entry for each non-empty line; the list is empty as long as the log does not exist.
    QStringList requests() const
    {
        QFile file(settings->dataDir() + QStringLiteral("/home-requests.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // False if the server has not reached the running state within 15 s, as when installServer was
    // not called.
    bool startAndWait()
    {
        server->start(true);
        return waitUntil([this] { return status() == ServerManager::Status::Kind::running; },
                         15000);
    }
    ServerManager::Status::Kind status() const { return server->status().kind(); }

    QTemporaryDir folder;
    QTemporaryDir resources;
    QString moviesPath;
    FakeVolumes volumes;
    FakeWorkspace workspace;
    // Members are destroyed in reverse order: the supervisor goes first, then the settings, and
    // only then the fakes whose addresses the settings were given. Moving these two above the
    // fakes would break that.
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ServerManager> server;
};

} // namespace telvane::test
