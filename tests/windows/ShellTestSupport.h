#pragma once

#include "platform/Workspace.h"
#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

namespace telvane::test {

// Records what would have been handed to the desktop.
class RecordingWorkspace : public Workspace
{
public:
    void openUrl(const QUrl& url) override { opened << url; }
    void revealFolder(const QString& path) override { revealed << path; }
    void openRemountUrl(const QUrl& url) override { remounted << url; }

    QList<QUrl> opened;
    QStringList revealed;
    QList<QUrl> remounted;
};

inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A resource folder whose "media server" is the page fixture under tests/windows/fixtures.
class FixtureResources
{
public:
    FixtureResources()
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("server"));
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("node")),
                    root.filePath(QStringLiteral("node")));
        QFile::link(QStringLiteral(TELVANE_SOURCE_DIR "/tests/windows/fixtures/server/server.js"),
                    root.filePath(QStringLiteral("server/server.js")));
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// One settings model and one supervisor on the test's own home, serving the page fixture.
struct ShellModels
{
    explicit ShellModels(bool withFolder = true)
    {
        settings = std::make_unique<AppSettings>(SettingsPlatform{});
        settings->setPort(freePort());
        // An own key: no built-in AI token is provisioned before a start.
        settings->setAnthropicKey(QStringLiteral("sk-test"));
        if (withFolder) {
            QDir(folder.path()).mkpath(QStringLiteral("Movies"));
            settings->setMediaRoot(folder.path() + QStringLiteral("/Movies"));
        }
        ServerPlatform platform;
        platform.resourceDir = resources.path();
        platform.hostName = QStringLiteral("studio.local");
        ServerTimings timings;
        timings.healthIntervalMs = 100;
        server = std::make_unique<ServerManager>(*settings, platform, timings);
    }
    ~ShellModels()
    {
        if (server)
            server->stopAndWait();
    }

    bool running() const { return server->status().kind() == ServerManager::Status::Kind::running; }

    QTemporaryDir folder;
    FixtureResources resources;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ServerManager> server;
};

} // namespace telvane::test
